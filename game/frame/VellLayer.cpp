/*
 * Gives a layer two coloured sprites, each made on first request: a background, and a cover at its
 * own z-order that the fades work on. fadeIn takes the cover's opacity to 0 to reveal the layer,
 * and fadeOut takes it to 255 to hide it. Both share the one cover, so starting either stops the
 * other. The delay comes after the fade, and the callback after the delay.
 */
#include "game/frame/VellLayer.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace game {

engine::Ref<VellLayer> VellLayer::create() {
    engine::Ref<VellLayer> layer(new VellLayer());
    return layer->init() ? layer : nullptr;
}

bool VellLayer::init() { return engine::Layer::init(); }

// The first call adds the sprite as a child, so its place among the children depends on when that
// call is made.
engine::Sprite* VellLayer::getBackground() {
    if (!background_) {
        auto sprite = engine::Sprite::create();
        const engine::Size size = getContentSize();
        sprite->setTextureRect(engine::Rect(0, 0, size.width, size.height));
        sprite->setColor(kColor);
        sprite->setPosition(size.width / 2, size.height / 2);
        addChild(sprite);
        setBackground(sprite);
    }
    return background_;
}

engine::Sprite* VellLayer::getFadeBackground() {
    if (!fadeBackground_) {
        auto sprite = engine::Sprite::create();
        const engine::Size size = getContentSize();
        // 10 % beyond every edge, so a layer that shakes or scales stays covered.
        sprite->setTextureRect(engine::Rect(0, 0, size.width * 1.2f, size.height * 1.2f));
        sprite->setColor(kColor);
        sprite->setPosition(size.width / 2, size.height / 2);
        addChild(sprite, kFadeZOrder);
        setFadeBackground(sprite);
    }
    return fadeBackground_;
}

void VellLayer::fadeIn(float duration, float delay, std::function<void()> callback, bool resetOpaque) {
    engine::Sprite* cover = getFadeBackground();
    // Also drops the callback of a fade still under way, which then never runs.
    cover->stopAllActions();
    // Without the reset the fade starts from the current opacity, so one that was cut short can be
    // turned round without a jump.
    if (resetOpaque) cover->setOpacity(255);
    cover->runAction(engine::Sequence::create(engine::FadeTo::create(duration, 0), engine::DelayTime::create(delay),
                                              engine::CallFunc::create([cover, callback = std::move(callback)] {
                                                  cover->setVisible(false);
                                                  if (callback) {
                                                      auto cb = callback; // it may replace this layer
                                                      cb();
                                                  }
                                              })));
}

void VellLayer::fadeOut(float duration, float delay, std::function<void()> callback, bool resetTransparent) {
    engine::Sprite* cover = getFadeBackground();
    cover->stopAllActions();
    if (resetTransparent) cover->setOpacity(0);
    // A finished fadeIn leaves the cover hidden, and raising its opacity alone would not show it.
    cover->setVisible(true);
    cover->runAction(engine::Sequence::create(engine::FadeTo::create(duration, 255), engine::DelayTime::create(delay),
                                              engine::CallFunc::create([callback = std::move(callback)] {
                                                  if (callback) {
                                                      // The copy keeps the function alive if the call
                                                      // destroys the action that holds this closure.
                                                      auto cb = callback;
                                                      cb();
                                                  }
                                              })));
}

} // namespace game
