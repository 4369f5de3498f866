/*
 * Fits a picture into an output at one scale with bars on the spare sides, and maps output
 * positions back through that same fit.
 */
#include "engine/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::fit(int pictureW, int pictureH, int outW, int outH) {
    Letterbox b;
    b.pictureW = pictureW;
    b.pictureH = pictureH;
    b.width = static_cast<float>(pictureW);
    b.height = static_cast<float>(pictureH);
    // With an empty picture or output the fit stays at scale 1 with no bars, and no division by
    // zero takes place.
    if (pictureW <= 0 || pictureH <= 0 || outW <= 0 || outH <= 0) return b;
    const float sx = static_cast<float>(outW) / static_cast<float>(pictureW);
    const float sy = static_cast<float>(outH) / static_cast<float>(pictureH);
    // The tighter axis decides: 800 x 600 in 1920 x 1080 gives min(2.4, 1.8) = 1.8, a 1440 x 1080
    // picture with left at 240.
    b.scale = std::min(sx, sy);
    // Whole pixels: the bars and the picture meet on a pixel edge.
    b.width = std::round(static_cast<float>(pictureW) * b.scale);
    b.height = std::round(static_cast<float>(pictureH) * b.scale);
    b.left = std::floor((static_cast<float>(outW) - b.width) / 2);
    b.top = std::floor((static_cast<float>(outH) - b.height) / 2);
    return b;
}

Vec2 Letterbox::toPicture(float x, float y) const { return {(x - left) / scaleX(), (y - top) / scaleY()}; }

bool Letterbox::insidePicture(float x, float y) const {
    return x >= left && y >= top && x < left + width && y < top + height;
}

} // namespace engine
