#include "tools/soundsynth/Sounds.h"

#include <cmath>
#include <functional>
#include <map>

namespace synth {

namespace {

// MIDI note numbers.
constexpr int C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55, A3 = 57, B3 = 59;
constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71;
constexpr int C5 = 72, D5 = 74, E5 = 76, G5 = 79, A5 = 81;
constexpr int C6 = 84, D6 = 86, E6 = 88, G6 = 91;

// The ambient loop: slow pads under a few soft bells on C major pentatonic. 60 beats a
// minute, sixteen bars of four: 64 s, a whole number of MP3 frames as well.
Sound ambient() {
    const double beat = 1.0, bar = 4 * beat;
    const int bars = 16;
    Track t(bars * bar, true);
    const std::vector<std::vector<int>> chords{
        {C3, G3, D4, E4}, {A3 - 12, E3, C4, G4}, {F3 - 12, C3 + 12, A3, E4}, {G3 - 12, D4, G4, A4},
        {C3, E3 + 12, G4, D5}, {E3, B3, D4, G4}, {F3 - 12, A3, C4, G4}, {G3 - 12, D4, A4, C5}};
    for (size_t i = 0; i < chords.size(); ++i)
        pad(t, static_cast<double>(i) * 2 * bar, 2 * bar, chords[i], 0.30f, 2.5f, 3.0f, 0.15f);

    const std::vector<int> scale{C5, D5, E5, G5, A5, C6, D6, E6};
    Noise rng(0x5eed01);
    int at = 3;
    for (int b = 0; b < bars; ++b) {
        // Sparse: about one bell a bar, sometimes two, sometimes none.
        int count = rng.pick(4) == 0 ? 0 : 1 + (rng.pick(3) == 0 ? 1 : 0);
        for (int k = 0; k < count; ++k) {
            at = std::clamp(at + rng.pick(5) - 2, 0, static_cast<int>(scale.size()) - 1);
            double when = b * bar + (k * 2 + rng.pick(2)) * beat + (rng.pick(2) ? 0.5 * beat : 0.0);
            bell(t, when, noteHz(scale[at]), rng.uniform(0.05f, 0.09f), 1.4f, rng.uniform(-0.5f, 0.5f));
        }
    }
    reverb(t, 0.9f, 0.86f);
    normalize(t, -3.0f);
    return {std::move(t), false};
}

// The second loop: brighter, in D, with a plucked arpeggio over airier pads. 90 beats a
// minute, twenty-four bars of four: 64 s.
Sound bright() {
    const double beat = 60.0 / 90.0, bar = 4 * beat;
    const int bars = 24;
    Track t(bars * bar, true);
    const std::vector<std::vector<int>> chords{{D3, A3, E4, F4 + 1}, {B3 - 12, F3 + 1, D4, A4},
                                               {G3 - 12, D4, B4, F4 + 1}, {A3 - 12, E4, A4, C5 + 1}};
    Noise rng(0x5eed02);
    for (int c = 0; c < bars / 2; ++c) {
        const std::vector<int>& chord = chords[static_cast<size_t>(c) % chords.size()];
        double start = c * 2 * bar;
        pad(t, start, 2 * bar, chord, 0.15f, 1.2f, 2.0f, 0.6f);
        // Soft bass on the first beat of each bar.
        for (int b = 0; b < 2; ++b)
            pluck(t, start + b * bar, noteHz(chord[0]), 0.14f, 0.9f, 0.0f);
        // Eighth-note arpeggio over the chord's upper notes, an octave up.
        for (int e = 0; e < 16; ++e) {
            if (e % 8 == 7 && rng.pick(2) == 0)
                continue; // a breath at the end of a bar now and then
            static constexpr size_t kUpAndDown[]{1, 2, 3, 2};
            int note = chord[kUpAndDown[static_cast<size_t>(e) % 4]] + 12;
            float amp = (e % 2 == 0 ? 0.13f : 0.095f) * rng.uniform(0.85f, 1.0f);
            pluck(t, start + e * beat / 2, noteHz(note), amp, 0.35f, e % 2 == 0 ? -0.35f : 0.35f);
        }
    }
    const std::vector<int> scale{D5, E5, D5 + 4, A5, A5 + 2, D6, E6, D6 + 4}; // D major pentatonic
    int at = 2;
    for (int b = 0; b < bars; ++b) {
        if (rng.pick(3) == 0)
            continue;
        at = std::clamp(at + rng.pick(5) - 2, 0, static_cast<int>(scale.size()) - 1);
        bell(t, b * bar + (1 + rng.pick(3)) * beat, noteHz(scale[at]), rng.uniform(0.08f, 0.11f), 1.1f,
             rng.uniform(-0.6f, 0.6f));
    }
    reverb(t, 0.7f, 0.82f);
    normalize(t, -3.0f);
    return {std::move(t), false};
}

Sound oneShot(double seconds, const std::function<void(Track&)>& recipe, float wet, float peakDb) {
    Track t(seconds, false);
    recipe(t);
    if (wet > 0)
        reverb(t, wet, 0.8f);
    fadeOutEnd(t, std::min(0.25, seconds / 4));
    normalize(t, peakDb);
    return {std::move(t), true};
}

// Eight soft hits rising on the pentatonic scale, one step per target struck.
Sound hit(int index) {
    static constexpr int kNotes[8]{C5, D5, E5, G5, A5, C6, D6, E6};
    return oneShot(1.2, [index](Track& t) {
        float hz = noteHz(kNotes[index]);
        bell(t, 0.0, hz, 0.8f, 0.28f, 0.0f);
        pluck(t, 0.0, hz * 0.5f, 0.25f, 0.12f, 0.0f); // a little body under the bell
    }, 0.5f, -8.0f);
}

const std::map<std::string, std::function<Sound()>>& recipes() {
    static const std::map<std::string, std::function<Sound()>> kRecipes{
        {"ambient", ambient},
        {"bright", bright},
        {"click", [] {
             return oneShot(0.25, [](Track& t) {
                 glide(t, 0.0, 0.08, 1800.0f, 1100.0f, 0.6f, 0.02f, 0.0f);
                 noiseSwell(t, 0.0, 0.03, 6000.0f, 2000.0f, 0.25f, 11, 0.1f);
             }, 0.2f, -12.0f);
         }},
        {"lost", [] {
             // Two falling notes, muffled: a gentle "not this time".
             return oneShot(1.6, [](Track& t) {
                 glide(t, 0.0, 0.6, noteHz(G4), noteHz(E4), 0.5f, 0.5f, -0.1f);
                 glide(t, 0.28, 1.1, noteHz(D4), noteHz(A3), 0.5f, 0.6f, 0.1f);
             }, 0.6f, -8.0f);
         }},
        {"complete", [] {
             // A rising chime: C major arpeggio of bells.
             return oneShot(3.2, [](Track& t) {
                 const int notes[]{C5, E5, G5, C6, E6};
                 for (int i = 0; i < 5; ++i)
                     bell(t, i * 0.09, noteHz(notes[i]), 0.35f, 0.9f, -0.4f + 0.2f * static_cast<float>(i));
             }, 0.7f, -6.0f);
         }},
        {"lensflare", [] {
             // A shimmer that rises and opens up, with a high cluster ringing in.
             return oneShot(3.5, [](Track& t) {
                 noiseSwell(t, 0.0, 3.2, 400.0f, 9000.0f, 1.2f, 21, 0.6f);
                 const int notes[]{C6, G6, E6, D6};
                 for (int i = 0; i < 4; ++i)
                     bell(t, 1.2 + i * 0.22, noteHz(notes[i]), 0.10f, 0.7f, i % 2 ? 0.5f : -0.5f);
             }, 0.8f, -8.0f);
         }},
        {"dust", [] {
             // Sand blown away: a soft, falling rush of noise.
             return oneShot(4.0, [](Track& t) {
                 noiseSwell(t, 0.0, 3.8, 2500.0f, 300.0f, 1.5f, 31, 0.25f);
                 noiseSwell(t, 0.3, 3.0, 5000.0f, 800.0f, 0.4f, 32, 0.2f);
             }, 0.5f, -10.0f);
         }},
        {"planethit", [] {
             // A deep, soft impact.
             return oneShot(2.0, [](Track& t) {
                 glide(t, 0.0, 1.6, 110.0f, 55.0f, 0.9f, 0.45f, 0.0f);
                 noiseSwell(t, 0.0, 0.25, 1200.0f, 200.0f, 0.6f, 41, 0.05f);
             }, 0.6f, -6.0f);
         }},
        {"lastdrop", [] {
             // A drop: a quick upward blip, ringing out.
             return oneShot(1.8, [](Track& t) {
                 glide(t, 0.0, 0.12, 500.0f, 1400.0f, 0.7f, 0.06f, 0.0f);
                 bell(t, 0.04, noteHz(G5), 0.25f, 0.5f, 0.0f);
             }, 0.9f, -8.0f);
         }},
        {"seeplanet", [] {
             // A warm swell: the planet comes into view.
             return oneShot(6.0, [](Track& t) {
                 pad(t, 0.0, 3.0, {C3, G3, D4, E4, G4}, 0.5f, 2.2f, 2.6f, 0.3f);
                 bell(t, 2.0, noteHz(E5), 0.12f, 1.5f, -0.3f);
                 bell(t, 2.6, noteHz(G5), 0.10f, 1.5f, 0.3f);
             }, 0.6f, -6.0f);
         }},
        {"planetappear", [] {
             // Sparkles climbing fast over a rising shimmer.
             return oneShot(3.0, [](Track& t) {
                 noiseSwell(t, 0.0, 1.6, 800.0f, 7000.0f, 0.5f, 51, 0.7f);
                 const int notes[]{G4, A4, C5, D5, E5, G5, A5, C6, D6, E6};
                 for (int i = 0; i < 10; ++i)
                     bell(t, i * 0.07, noteHz(notes[i]), 0.16f, 0.45f, i % 2 ? 0.4f : -0.4f);
             }, 0.8f, -8.0f);
         }},
    };
    return kRecipes;
}

} // namespace

const std::vector<std::string>& soundNames() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names{"ambient", "bright", "click"};
        for (int i = 0; i < 8; ++i)
            names.push_back("hit" + std::to_string(i));
        for (const char* n : {"dust", "lost", "complete", "lensflare", "planethit", "lastdrop", "seeplanet",
                              "planetappear"})
            names.emplace_back(n);
        return names;
    }();
    return kNames;
}

std::optional<Sound> makeSound(const std::string& name) {
    if (name.size() == 4 && name.starts_with("hit") && name[3] >= '0' && name[3] <= '7')
        return hit(name[3] - '0');
    auto it = recipes().find(name);
    if (it == recipes().end())
        return std::nullopt;
    return it->second();
}

} // namespace synth
