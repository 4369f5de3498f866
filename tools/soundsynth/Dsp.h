#pragma once
// The few building blocks the game's sounds are made of: a stereo track that may wrap
// around (a music loop), notes added to it, filters, a small reverb and a WAV writer.
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

// Fixed-seed noise, the same on every machine, so builds are reproducible.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    float white() { return static_cast<float>(next() >> 8) / 8388608.0f - 1.0f; } // -1..1
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 8) / 16777216.0f; }
    int pick(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t s_;
};

// A stereo sound. A looping track wraps: what is written past its end lands at its start,
// as if the loop had always been playing, so the end flows into the start without a seam.
struct Track {
    Track(double seconds, bool loop);
    size_t frames() const { return left.size(); }
    void add(long frame, float l, float r) {
        long n = static_cast<long>(frames());
        if (loop)
            frame = ((frame % n) + n) % n;
        else if (frame < 0 || frame >= n)
            return;
        left[frame] += l;
        right[frame] += r;
    }
    std::vector<float> left, right;
    bool loop;
};

float noteHz(int midi);
long toFrame(double seconds);

// A soft bell: a few partials, the higher ones fading first. pan -1..1.
void bell(Track& t, double at, float hz, float amp, float decay, float pan);
// A plucked tone for arpeggios: quick attack, short decay, brightness fading fast.
void pluck(Track& t, double at, float hz, float amp, float decay, float pan);
// A slow pad chord: detuned voices, smooth attack and release. brightness 0..1 adds upper
// partials.
void pad(Track& t, double at, double length, const std::vector<int>& notes, float amp, float attack,
         float release, float brightness);
// Noise through a low-pass sweep (cutoff Hz from -> to), shaped by a raised-cosine swell.
void noiseSwell(Track& t, double at, double length, float fromHz, float toHz, float amp, uint32_t seed,
                float peakAt);
// A sine gliding from one pitch to another with an exponential fade.
void glide(Track& t, double at, double length, float fromHz, float toHz, float amp, float decay, float pan);

// Schroeder reverb mixed in with the given wet level. A looping track is run twice so the
// tail of its end rings on into its start.
void reverb(Track& t, float wet, float room);
// Scales the track so its peak is the given level in dBFS.
void normalize(Track& t, float peakDb);
// Fades the last seconds of a one-shot sound to silence, so it never ends on a step.
void fadeOutEnd(Track& t, double seconds);

// 16-bit PCM WAV; mono writes the mix of both channels.
bool writeWav(const std::string& path, const Track& t, bool mono);

} // namespace synth
