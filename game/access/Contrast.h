#pragma once
// Contrast as WCAG measures it (relative luminance of sRGB colours, ratios from 1 to 21),
// and the colours the high-contrast setting draws with: a colour the game would draw too
// faint on its dark ground is lifted towards white, keeping its hue, just far enough.
#include "engine/base/Types.h"

namespace game {

// The darkest ground the game draws on, and the lightest of its dark screens' glows: what
// paths, hints and controls must stand out from.
constexpr engine::Color3B kDarkGround{30, 35, 45};
constexpr engine::Color3B kLitGround{48, 54, 66};

// What high contrast asks: lines, dots and controls, and text.
constexpr float kShapeContrast = 3.0f;
constexpr float kTextContrast = 4.5f;

float relativeLuminance(const engine::Color3B& c);
float contrastRatio(const engine::Color3B& a, const engine::Color3B& b);
// c mixed with white until it stands at least ratio against ground (c itself when it does);
// a small margin over the ratio keeps rounding and blending on the right side.
engine::Color3B liftedTo(const engine::Color3B& c, float ratio, const engine::Color3B& ground = kLitGround);
// With high contrast on, c lifted for a shape (or for text); otherwise c as it is.
engine::Color3B shapeColor(const engine::Color3B& c);
engine::Color3B textColor(const engine::Color3B& c);

} // namespace game
