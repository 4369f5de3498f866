/*
 * Makes sounds by adding samples into a Track: each generator turns seconds into frames, computes
 * its voice frame by frame and hands it to Track::add, which wraps or drops what falls outside.
 * Notes overlap by plain summing, so levels may pass 1 until normalize scales them. The reverb,
 * the fade and normalize rework the whole track in place and so belong after the notes, with
 * normalize last if the peak is to be exact. The WAV writer only reads the track, clamping each
 * sample to 16 bits.
 */
#include "tools/soundsynth/Dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace synth {

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

void panGains(float pan, float& l, float& r) {
    // Equal-power pan.
    float a = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    // Pan -1..1 becomes an angle of 0 to 90 degrees, so the squares of the gains add up to 1: the
    // centre gives about 0.707 on both sides.
    l = std::cos(a);
    r = std::sin(a);
}

// Smooth 0..1 ramp.
float raised(float x) {
    // Callers rely on the clamp: pad passes values above 1 once its attack is over, and glide
    // passes negative ones until its final fade begins.
    x = std::clamp(x, 0.0f, 1.0f);
    return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * x);
}
} // namespace

// Both channels start as silence at their final length. A looping track needs at least one frame,
// because add takes the position modulo the frame count.
Track::Track(double seconds, bool loop) : left(toFrame(seconds)), right(toFrame(seconds)), loop(loop) {}

// Equal temperament around note 69 at 440 Hz; 12 notes up doubles it, so 81 gives 880.
float noteHz(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

long toFrame(double seconds) { return std::lround(seconds * kRate); }

void bell(Track& t, double at, float hz, float amp, float decay, float pan) {
    struct Partial {
        float ratio, gain, decayScale;
    };
    static constexpr std::array<Partial, 5> kPartials{{
        {1.0f, 1.0f, 1.0f}, {2.0f, 0.35f, 0.6f}, {2.76f, 0.12f, 0.35f}, {4.07f, 0.05f, 0.25f}, {5.4f, 0.025f, 0.18f}}};
    float gl, gr;
    panGains(pan, gl, gr);
    long start = toFrame(at);
    // Six time constants leave the fundamental at e^-6, about 0.0025 of its level, so the cut is
    // hardly heard.
    long n = toFrame(decay * 6.0);
    const long attack = toFrame(0.004);
    for (long i = 0; i < n; ++i) {
        float s = static_cast<float>(i) / kRate;
        float v = 0;
        for (const Partial& p : kPartials) {
            float f = hz * p.ratio;
            // Keeps partials well below half the sample rate, above which they would fold back as
            // false lower tones. At 3000 Hz the 5.4 partial (16200) is skipped and the 4.07 one
            // (12210) stays.
            if (f > 16000.0f)
                continue;
            v += p.gain * std::exp(-s / (decay * p.decayScale)) * std::sin(kTwoPi * f * s);
        }
        if (i < attack)
            v *= raised(static_cast<float>(i) / attack);
        v *= amp;
        t.add(start + i, v * gl, v * gr);
    }
}

void pluck(Track& t, double at, float hz, float amp, float decay, float pan) {
    float gl, gr;
    panGains(pan, gl, gr);
    long start = toFrame(at);
    long n = toFrame(decay * 6.0);
    const long attack = toFrame(0.003);
    for (long i = 0; i < n; ++i) {
        float s = static_cast<float>(i) / kRate;
        float body = std::exp(-s / decay);
        // The two overtones fade four times as fast as the fundamental: after one decay time the
        // body is at 0.37 and they are at 0.018 of their start.
        float bright = std::exp(-s / (decay * 0.25f));
        float v = body * std::sin(kTwoPi * hz * s) + 0.3f * bright * std::sin(kTwoPi * 2.0f * hz * s) +
                  0.12f * bright * std::sin(kTwoPi * 3.0f * hz * s);
        if (i < attack)
            v *= raised(static_cast<float>(i) / attack);
        v *= amp;
        t.add(start + i, v * gl, v * gr);
    }
}

void pad(Track& t, double at, double length, const std::vector<int>& notes, float amp, float attack,
         float release, float brightness) {
    // Three voices a few cents apart, spread left, centre, right.
    static constexpr std::array<float, 3> kDetune{-0.004f, 0.0f, 0.0045f};
    static constexpr std::array<float, 3> kPan{-0.6f, 0.0f, 0.6f};
    // The fraction is dropped: brightness 0.15 gives 2 partials, 0.3 gives 3 and 0.6 gives 4.
    const int partials = 2 + static_cast<int>(brightness * 4.0f);
    long start = toFrame(at);
    // The release comes on top of the length, so chords laid end to end overlap and cross-fade.
    long n = toFrame(length + release);
    // The order of the notes sets their level: the first has the full amp, the fifth half of it.
    for (size_t k = 0; k < notes.size(); ++k) {
        float hz = noteHz(notes[k]);
        // Lower notes carry the pad; upper ones sit softly on top.
        float noteAmp = amp / (1.0f + 0.25f * static_cast<float>(k));
        for (size_t v = 0; v < kDetune.size(); ++v) {
            float f = hz * (1.0f + kDetune[v]);
            float gl, gr;
            panGains(kPan[v], gl, gr);
            // Gives each voice its own starting phase, so the nearly equal pitches do not all
            // begin in step.
            float phase0 = 0.7f * static_cast<float>(k * 3 + v);
            for (long i = 0; i < n; ++i) {
                float s = static_cast<float>(i) / kRate;
                // The release factor starts at 1 and multiplies the attack, so a release that
                // begins before the attack is done goes on from the level reached, without a jump.
                float env = raised(s / attack);
                if (s > length)
                    env *= 1.0f - raised((s - static_cast<float>(length)) / release);
                float x = 0;
                for (int p = 1; p <= partials; ++p) {
                    float pf = f * static_cast<float>(p);
                    if (pf > 12000.0f)
                        break;
                    float g = (p == 1 ? 1.0f : brightness * 0.6f) / static_cast<float>(p * p);
                    x += g * std::sin(kTwoPi * pf * s + phase0 * static_cast<float>(p));
                }
                x *= env * noteAmp / 3.0f;
                t.add(start + i, x * gl, x * gr);
            }
        }
    }
}

void noiseSwell(Track& t, double at, double length, float fromHz, float toHz, float amp, uint32_t seed,
                float peakAt) {
    Noise noise(seed);
    long start = toFrame(at);
    long n = toFrame(length);
    // Two one-pole low-passes in a row per channel: a gentle 12 dB slope.
    float l1 = 0, l2 = 0, r1 = 0, r2 = 0;
    for (long i = 0; i < n; ++i) {
        float x = static_cast<float>(i) / static_cast<float>(n);
        // The cutoff moves by equal ratios, as pitch is heard, so both ends must be above zero:
        // from 400 to 9000 Hz the halfway point is about 1897.
        float cutoff = fromHz * std::pow(toHz / fromHz, x);
        // Turns the cutoff into the share of the gap closed per frame, always between 0 and 1 for
        // a positive cutoff; 1000 Hz gives about 0.13.
        float c = 1.0f - std::exp(-kTwoPi * cutoff / kRate);
        // Left and right take separate draws, which makes the noise wide. The order of the draws
        // is part of the sound a seed gives.
        l1 += c * (noise.white() - l1);
        l2 += c * (l1 - l2);
        r1 += c * (noise.white() - r1);
        r2 += c * (r1 - r2);
        float env = x < peakAt ? raised(x / peakAt) : 1.0f - raised((x - peakAt) / (1.0f - peakAt));
        t.add(start + i, l2 * env * amp, r2 * env * amp);
    }
}

void glide(Track& t, double at, double length, float fromHz, float toHz, float amp, float decay, float pan) {
    float gl, gr;
    panGains(pan, gl, gr);
    long start = toFrame(at);
    long n = toFrame(length);
    const long attack = toFrame(0.005);
    float phase = 0;
    for (long i = 0; i < n; ++i) {
        float x = static_cast<float>(i) / static_cast<float>(n);
        float s = static_cast<float>(i) / kRate;
        float hz = fromHz * std::pow(toHz / fromHz, raised(x));
        // With a moving pitch the phase has to be summed step by step; hz times elapsed time would
        // bend the sweep. Taking off whole turns keeps the float small and precise.
        phase += kTwoPi * hz / kRate;
        if (phase > kTwoPi)
            phase -= kTwoPi;
        float v = std::exp(-s / decay) * (std::sin(phase) + 0.2f * std::sin(2.0f * phase));
        if (i < attack)
            v *= raised(static_cast<float>(i) / attack);
        // Closes the last fifth of the length to silence even when the decay is slow; at 0.9 of
        // the way the gain is half.
        v *= amp * (1.0f - raised((x - 0.8f) / 0.2f));
        t.add(start + i, v * gl, v * gr);
    }
}

namespace {
// A delay line that feeds back on itself: each trip through the buffer is dulled by damp and
// scaled by feedback, which must stay below 1 for the echoes to die away. The length must not be
// zero.
class Comb {
public:
    explicit Comb(size_t length) : buf_(length) {}
    float process(float x, float feedback, float damp) {
        float y = buf_[pos_];
        store_ = y * (1.0f - damp) + store_ * damp;
        buf_[pos_] = x + store_ * feedback;
        pos_ = (pos_ + 1) % buf_.size();
        return y;
    }

private:
    std::vector<float> buf_;
    size_t pos_ = 0;
    float store_ = 0;
};

// Thickens the echoes: a single 1 comes out as -1 at once, then as 1, 0.5, 0.25 after one, two and
// three buffer lengths.
class Allpass {
public:
    explicit Allpass(size_t length) : buf_(length) {}
    float process(float x) {
        float b = buf_[pos_];
        buf_[pos_] = x + b * 0.5f;
        pos_ = (pos_ + 1) % buf_.size();
        return b - x;
    }

private:
    std::vector<float> buf_;
    size_t pos_ = 0;
};

struct ReverbChannel {
    explicit ReverbChannel(size_t spread) {
        // Unequal lengths keep the echoes from falling together; spread shifts them all, so the
        // two channels differ.
        for (size_t len : {1557u, 1617u, 1491u, 1422u, 1277u, 1356u})
            combs.emplace_back(len + spread);
        for (size_t len : {556u, 441u, 341u})
            allpasses.emplace_back(len + spread);
    }
    // The combs share one input side by side, then the allpasses run in a row. The small input
    // scale offsets the build-up: at room 0.8 a steady 1 settles at 5 times its input in each
    // comb, so six give 0.45.
    float process(float x, float room) {
        float y = 0;
        for (Comb& c : combs)
            y += c.process(x * 0.015f, room, 0.35f);
        for (Allpass& a : allpasses)
            y = a.process(y);
        return y;
    }
    std::vector<Comb> combs;
    std::vector<Allpass> allpasses;
};
} // namespace

void reverb(Track& t, float wet, float room) {
    ReverbChannel left(0), right(23);
    const size_t n = t.frames();
    // The wet signal is kept apart so that a second pass still reads the dry track.
    std::vector<float> outL(n), outR(n);
    const int passes = t.loop ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            // The second pass overwrites the first, whose use is to leave the delay lines filled
            // with the loop's tail.
            outL[i] = left.process(t.left[i], room);
            outR[i] = right.process(t.right[i], room);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        t.left[i] += wet * outL[i];
        t.right[i] += wet * outR[i];
    }
}

void normalize(Track& t, float peakDb) {
    float peak = 0;
    for (size_t i = 0; i < t.frames(); ++i)
        peak = std::max({peak, std::fabs(t.left[i]), std::fabs(t.right[i])});
    if (peak <= 0)
        return;
    // One gain for both channels keeps the balance. With a peak of 2 and -6 dB it is about 0.25.
    float gain = std::pow(10.0f, peakDb / 20.0f) / peak;
    for (size_t i = 0; i < t.frames(); ++i) {
        t.left[i] *= gain;
        t.right[i] *= gain;
    }
}

void fadeOutEnd(Track& t, double seconds) {
    long n = std::min(toFrame(seconds), static_cast<long>(t.frames()));
    long first = static_cast<long>(t.frames()) - n;
    for (long i = 0; i < n; ++i) {
        // Counting from i + 1 brings the very last frame to zero; four frames get about 0.85, 0.5,
        // 0.15 and 0.
        float g = 1.0f - raised(static_cast<float>(i + 1) / static_cast<float>(n));
        t.left[first + i] *= g;
        t.right[first + i] *= g;
    }
}

namespace {
// Low byte first, as WAV requires, whatever the byte order of the machine.
void put16(std::FILE* f, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
    put16(f, static_cast<uint16_t>(v & 0xffff));
    put16(f, static_cast<uint16_t>(v >> 16));
}
// Clamping first keeps loud samples from wrapping round to the opposite sign: 1.5 becomes 32767.
int16_t toPcm(float x) { return static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f)); }
} // namespace

bool writeWav(const std::string& path, const Track& t, bool mono) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint16_t channels = mono ? 1 : 2;
    const uint32_t dataBytes = static_cast<uint32_t>(t.frames()) * channels * 2;
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, channels);
    put32(f, kRate);
    put32(f, kRate * channels * 2);
    put16(f, static_cast<uint16_t>(channels * 2));
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (size_t i = 0; i < t.frames(); ++i) {
        if (mono) {
            put16(f, static_cast<uint16_t>(toPcm(0.5f * (t.left[i] + t.right[i]))));
        } else {
            put16(f, static_cast<uint16_t>(toPcm(t.left[i])));
            put16(f, static_cast<uint16_t>(toPcm(t.right[i])));
        }
    }
    // The error flag gathers failures from all the writes and must be read before the close, which
    // runs in either case and can itself fail while flushing.
    bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace synth
