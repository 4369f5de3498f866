#pragma once
// Screen metrics: the size class of the screen, its picture folder and content scale, font
// scaling, and whether the screen is close to 4:3.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace game {

class SpaceDirector {
public:
    static std::shared_ptr<SpaceDirector> getInstance();
    // Forgets the cached device size (tests that change the frame size).
    static void resetInstance();

    // Read from the drawing view once; later frame changes are not seen.
    engine::Size getDeviceSize();
    // Short side / long side.
    float getAspectRatio();
    bool isAspectRatio4to3();
    // 1 (SD), 2 (HD) or 3 (HDR).
    unsigned getDeviceSizeType();
    std::vector<std::string> getResourceSearchPaths();
    float getContentScaleFactor();
    float getFontScaleFactor();
    float getScaledFontSize(float size);

private:
    engine::Size deviceSize_{0, 0};
};

} // namespace game
