/*
 * Builds a layer with one glow sprite large enough to cover it, and tracks which such layer is in
 * the running scene. The glow starts fully transparent, and setAlpha() does nothing without a
 * sprite.
 */
#include "game/gameplay/SlowMotionLayer.h"

#include <algorithm>

namespace game {

namespace {
SlowMotionLayer* current = nullptr; // not owned: set while the layer is in the running scene
} // namespace

engine::Ref<SlowMotionLayer> SlowMotionLayer::create() {
    engine::Ref<SlowMotionLayer> layer(new SlowMotionLayer());
    return layer->init() ? layer : nullptr;
}

bool SlowMotionLayer::init() {
    if (!Layer::init()) return false;
    const engine::Size size = getContentSize();
    auto glow = engine::Sprite::create("glow.png");
    glow->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    const engine::Size own = glow->getContentSize();
    if (own.width > 0) glow->setScale(size.width / own.width);
    // Keeps the larger of the two factors: a 200 × 200 sprite on a 400 × 800 layer first gets 2,
    // then 4.
    if (own.height * glow->getScale() < size.height && own.height > 0) glow->setScale(size.height / own.height);
    addChild(glow, 5);
    glowSprite_ = glow;
    setAlpha(0);
    return true;
}

void SlowMotionLayer::setAlpha(float value) {
    if (!glowSprite_) return;
    glowSprite_->setOpacity(static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)));
}

SlowMotionLayer* SlowMotionLayer::getCurrent() { return current; }

void SlowMotionLayer::onEnter() {
    Layer::onEnter();
    current = this;
}

void SlowMotionLayer::onExit() {
    // A newer layer may have entered before this one leaves; its pointer must stay.
    if (current == this) current = nullptr;
    Layer::onExit();
}

} // namespace game
