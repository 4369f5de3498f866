#include "game/access/TextSize.h"

#include <algorithm>

#include "engine/scene/Label.h"
#include "game/access/AccessSettings.h"

namespace game {

namespace {
constexpr float kWidestShare = 0.9f;
} // namespace

float textScaleFor(const engine::Label& label, float heightShare, const engine::Size& screen) {
    const engine::Size own = label.getContentSize();
    if (own.height <= 0) return 1;
    const float scale = heightShare * screen.height * Access::get().textScale() / own.height;
    // At the design's size the design's scale stands as it is.
    if (Access::get().textSize == AccessSettings::kTextSizes.front() || own.width <= 0) return scale;
    return std::min(scale, kWidestShare * screen.width / own.width);
}

} // namespace game
