#pragma once
// The shape the game is laid out at on a screen. Its levels are proven (solved, replayed and
// measured for fairness) from 4:3 to 21:9 (1024x768 to 2560x1080): a screen narrower than 4:3
// (a portrait phone, a rotated monitor, a square window) or wider than 21:9 shows the game laid
// out at the nearest of those two shapes, as large as fits, between black bars; any other
// screen has the game at its own size.
#include <string>

#include "engine/render/Letterbox.h"

namespace host {

struct ScreenShape {
    int width = 0, height = 0;             // the game's frame, in pixels
    int screenWidth = 0, screenHeight = 0; // the screen it is shown on
    engine::Letterbox fit;     // where it sits on the screen (one to one)
    bool barred = false;       // the screen is of a shape the levels are not proven on
    // One line for --verbose: the screen, the shape chosen and why.
    std::string describe() const;
};

ScreenShape screenShapeFor(int screenWidth, int screenHeight);

} // namespace host
