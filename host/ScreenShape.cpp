#include "host/ScreenShape.h"

#include <cmath>
#include <cstdint>

namespace host {

namespace {
// The narrowest and the widest shapes proven, as whole-number ratios.
constexpr int64_t kNarrowW = 4, kNarrowH = 3;   // 1024x768
constexpr int64_t kWideW = 64, kWideH = 27;     // 2560x1080, 21:9

// The proven shape nearest a frame's, by name.
const char* shapeName(int w, int h) {
    struct Named {
        const char* name;
        double ratio;
    };
    static constexpr Named shapes[] = {{"4:3", 4.0 / 3}, {"16:10", 1.6}, {"16:9", 16.0 / 9}, {"21:9", 64.0 / 27}};
    const double r = h > 0 ? static_cast<double>(w) / h : 0;
    const Named* best = &shapes[0];
    for (const Named& s : shapes)
        if (std::fabs(std::log(r / s.ratio)) < std::fabs(std::log(r / best->ratio))) best = &s;
    return best->name;
}
} // namespace

ScreenShape screenShapeFor(int screenWidth, int screenHeight) {
    ScreenShape s;
    s.width = s.screenWidth = screenWidth;
    s.height = s.screenHeight = screenHeight;
    const int64_t w = screenWidth, h = screenHeight;
    if (w > 0 && h > 0) {
        if (w * kNarrowH < h * kNarrowW) {
            // As high as 4:3 asks, rounded up: the game takes a frame of 3:4 or squarer for 4:3.
            s.height = static_cast<int>((w * kNarrowH + kNarrowW - 1) / kNarrowW);
            s.barred = true;
        } else if (w * kWideH > h * kWideW) {
            // As wide as 21:9 allows, rounded down, so the frame is no wider than proven.
            s.width = static_cast<int>(h * kWideW / kWideH);
            s.barred = true;
        }
    }
    s.fit = engine::Letterbox::fit(s.width, s.height, screenWidth, screenHeight);
    return s;
}

std::string ScreenShape::describe() const {
    const std::string frame = std::to_string(width) + "x" + std::to_string(height);
    if (!barred) return "layout: the game is laid out at the screen's own " + frame + " (nearest shape " + shapeName(width, height) + ")";
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
    const bool narrow = static_cast<int64_t>(screenWidth) * kNarrowH < static_cast<int64_t>(screenHeight) * kNarrowW;
    return "layout: the " + screen + " screen is " + (narrow ? "narrower than 4:3" : "wider than 21:9") +
           ", which the levels are not made for: the game is laid out at " + frame + " (" +
           (narrow ? "4:3" : "21:9") + "), the nearest shape they are proven on, between black bars";
}

} // namespace host
