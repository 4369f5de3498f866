/*
 * Measures the contrast between two colours and whitens those too faint against a ground;
 * shapeColor() and textColor() read the setting on each call, so a switch shows at the next colour
 * asked for.
 */
#include "game/access/Contrast.h"

#include <algorithm>
#include <cmath>

#include "game/access/AccessSettings.h"

namespace game {

namespace {
float linear(uint8_t channel) {
    const float s = static_cast<float>(channel) / 255.0f;
    return s <= 0.03928f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}
constexpr float kMargin = 0.4f;
} // namespace

float relativeLuminance(const engine::Color3B& c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrastRatio(const engine::Color3B& a, const engine::Color3B& b) {
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

engine::Color3B liftedTo(const engine::Color3B& c, float ratio, const engine::Color3B& ground) {
    const float want = ratio + kMargin;
    if (contrastRatio(c, ground) >= want) return c;
    auto mix = [&](float t) {
        auto ch = [t](uint8_t v) { return static_cast<uint8_t>(std::lround(v + (255.0f - v) * t)); };
        return engine::Color3B{ch(c.r), ch(c.g), ch(c.b)};
    };
    // The least white that reaches the ratio, found by halving.
    float lo = 0, hi = 1;
    // Sixteen halvings narrow the share of white to 1/65536, finer than one step of a colour
    // channel.
    for (int i = 0; i < 16; ++i) {
        const float mid = (lo + hi) / 2;
        (contrastRatio(mix(mid), ground) >= want ? hi : lo) = mid;
    }
    // hi is the end that passed the test, while lo fell short; if no mix reaches the ratio, hi is
    // still 1 and the result is plain white.
    return mix(hi);
}

engine::Color3B shapeColor(const engine::Color3B& c) {
    return Access::get().highContrast ? liftedTo(c, kShapeContrast) : c;
}

engine::Color3B textColor(const engine::Color3B& c) {
    return Access::get().highContrast ? liftedTo(c, kTextContrast) : c;
}

} // namespace game
