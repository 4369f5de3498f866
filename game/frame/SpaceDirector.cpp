/*
 * Sorts the screen into three size classes by its short side and derives the picture folder,
 * content scale and font factor from the class. The class and the aspect ratio both rest on one
 * cached frame size, read on first need. A size of 0 by 0 marks the cache as empty, which is how
 * resetInstance forces a fresh read.
 */
#include "game/frame/SpaceDirector.h"

#include <utility>

#include "engine/core/Director.h"
#include "game/access/AccessSettings.h"

namespace game {

namespace {
std::shared_ptr<SpaceDirector>& slot() {
    static std::shared_ptr<SpaceDirector> s;
    return s;
}
} // namespace

std::shared_ptr<SpaceDirector> SpaceDirector::getInstance() {
    if (!slot()) slot() = std::make_shared<SpaceDirector>();
    return slot();
}

// Keeps the same object alive for holders of the old handle; only the cache is dropped.
void SpaceDirector::resetInstance() {
    if (slot()) slot()->deviceSize_ = engine::Size(0, 0);
}

engine::Size SpaceDirector::getDeviceSize() {
    if (deviceSize_.width == 0 && deviceSize_.height == 0)
        deviceSize_ = engine::Director::getInstance()->getFrameSize();
    return deviceSize_;
}

float SpaceDirector::getAspectRatio() {
    engine::Size s = getDeviceSize();
    float w = s.width, h = s.height;
    // Swapped so the ratio is at most 1 in either orientation: 1024x768 and 768x1024 both give
    // 0.75.
    if (h > 0 && w / h > 1) std::swap(w, h);
    return h > 0 ? w / h : 0.0f;
}

bool SpaceDirector::isAspectRatio4to3() { return getAspectRatio() >= 0.75f; }

unsigned SpaceDirector::getDeviceSizeType() {
    engine::Size s = getDeviceSize();
    float side = (s.height > 0 && s.width / s.height > 1) ? s.height : s.width;
    if (side <= 320) return 1;
    if (side <= 768) return 2;
    return 3;
}

std::vector<std::string> SpaceDirector::getResourceSearchPaths() {
    switch (getDeviceSizeType()) {
    case 1: return {"SD"};
    case 2: return {"HD"};
    default: return {"HDR"};
    }
}

float SpaceDirector::getContentScaleFactor() {
    float width = getDeviceSize().width;
    if (width <= 0) return 1.0f;
    switch (getDeviceSizeType()) {
    // The class comes from the short side, but the scale from the width as it lies: 320 wide gives
    // 320 / 256 = 1.25, while 1024x768 is class 2 and gives 768 / 819.2, about 0.94.
    case 1: return 320.0f / (0.8f * width);
    case 2: return 768.0f / (0.8f * width);
    default: return 1536.0f / width;
    }
}

float SpaceDirector::getFontScaleFactor() {
    switch (getDeviceSizeType()) {
    case 1: return 0.565f;
    case 2: return 1.125f;
    case 3: return 2.25f;
    default: return 1.0f;
    }
}

float SpaceDirector::getScaledFontSize(float size) {
    float csf = engine::Director::getInstance()->getContentScaleFactor();
    // The player's text size on top (at 100 % exactly the design's).
    return size * getFontScaleFactor() * Access::get().textScale() / (csf > 0 ? csf : 1.0f);
}

} // namespace game
