#pragma once
// How a picture of a fixed size sits in a window of another: scaled as large as fits, never
// stretched, centred between black bars. Drawing and pointer input go through the same fit,
// so a click lands where the picture shows it.
#include "engine/base/Types.h"

namespace engine {

struct Letterbox {
    float scale = 1;             // output pixels per picture pixel, before rounding
    float left = 0, top = 0;     // where the picture starts in the output, in pixels
    float width = 0, height = 0; // the picture's size in the output, in whole pixels
    int pictureW = 0, pictureH = 0;

    // What a picture pixel is in the output along each axis, once rounded to whole pixels.
    float scaleX() const { return pictureW > 0 ? width / static_cast<float>(pictureW) : 1; }
    float scaleY() const { return pictureH > 0 ? height / static_cast<float>(pictureH) : 1; }

    // The fit of a picture of pictureW x pictureH pixels into an output of outW x outH.
    static Letterbox fit(int pictureW, int pictureH, int outW, int outH);

    // An output pixel position (from the top-left corner) in picture pixels, also outside
    // the picture (on a bar).
    Vec2 toPicture(float x, float y) const;
    bool insidePicture(float x, float y) const;
};

} // namespace engine
