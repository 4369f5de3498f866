// The shape the game is laid out at: the screen's own from 4:3 to 21:9, the nearest of those
// two beyond them, centred one to one between bars, and a screen point maps into the frame.
#include <gtest/gtest.h>

#include "host/ScreenShape.h"

namespace {

TEST(ScreenShape, ScreensBeyondTheProvenShapesGetTheNearestBetweenBars) {
    struct Case {
        int w, h;
        int frameW, frameH;
        float left, top;
        const char* shape; // in the --verbose line
    };
    const Case cases[] = {
        // The proven shapes, and one between them, as they are.
        {1280, 720, 1280, 720, 0, 0, "16:9"},
        {1024, 768, 1024, 768, 0, 0, "4:3"},
        {1280, 800, 1280, 800, 0, 0, "16:10"},
        {2560, 1080, 2560, 1080, 0, 0, "21:9"},
        {1500, 1000, 1500, 1000, 0, 0, "16:10"},
        // Portrait phones, a rotated monitor, a square window: 4:3, bars above and below.
        {720, 1280, 720, 540, 0, 370, "4:3"},
        {1080, 2340, 1080, 810, 0, 765, "4:3"},
        {320, 480, 320, 240, 0, 120, "4:3"},
        {800, 800, 800, 600, 0, 100, "4:3"},
        // Rounded up: a frame of 3:4 or squarer is what the game takes for 4:3.
        {721, 1000, 721, 541, 0, 229, "4:3"},
        // Wider than 21:9: 21:9, rounded down, bars at the sides.
        {3440, 1440, 3413, 1440, 13, 0, "21:9"},
        {5120, 1080, 2560, 1080, 1280, 0, "21:9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const host::ScreenShape s = host::screenShapeFor(c.w, c.h);
        EXPECT_EQ(s.width, c.frameW);
        EXPECT_EQ(s.height, c.frameH);
        const bool barred = c.frameW != c.w || c.frameH != c.h;
        EXPECT_EQ(s.barred, barred);
        EXPECT_FLOAT_EQ(s.fit.left, c.left);
        EXPECT_FLOAT_EQ(s.fit.top, c.top);
        EXPECT_FLOAT_EQ(s.fit.scaleX(), 1.0f);
        EXPECT_FLOAT_EQ(s.fit.scaleY(), 1.0f);
        const std::string line = s.describe();
        EXPECT_NE(line.find(std::string("(") + (barred ? "" : "nearest shape ") + c.shape + ")"), std::string::npos)
            << line;
        EXPECT_EQ(line.find("bars") != std::string::npos, barred) << line;
        // The screen's centre is the frame's.
        const engine::Vec2 centre = s.fit.toPicture(static_cast<float>(c.w) / 2, static_cast<float>(c.h) / 2);
        EXPECT_NEAR(centre.x, static_cast<float>(c.frameW) / 2, 0.5f);
        EXPECT_NEAR(centre.y, static_cast<float>(c.frameH) / 2, 0.5f);
    }
}

} // namespace
