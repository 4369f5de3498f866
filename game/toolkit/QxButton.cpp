/*
 * Turns the touches its gesture reports into press feedback, an optional auto-repeat and a tap
 * callback. A touch that begins on the active, visible button shows the feedback and arms the
 * repeat; moving out undoes both, and lifting inside fires the tap unless the repeat has already
 * run. The button and its content sprite share one size, kept in size_, while the content's
 * resting scale is stored apart so that feedback can be undone exactly.
 */
#include "game/toolkit/QxButton.h"

#include <algorithm>

#include "engine/core/Touch.h"
#include "game/gameplay/QxGesture.h"

namespace game {

using engine::Rect;
using engine::Size;
using engine::Vec2;

QxButton::QxButton() {
    gesture_ = std::make_unique<QxGesture>(this);
    gesture_->setBeginCallback([this](engine::Touch* touch) { return onTouchBegan(touch); });
    gesture_->setMovedCallback([this](engine::Touch* touch) { onTouchMoved(touch); });
    gesture_->setEndCallback([this](engine::Touch* touch) { onTouchEnded(touch); });
}

// Defined here because the header only forward-declares QxGesture, and unique_ptr needs the full
// type to delete it.
QxButton::~QxButton() = default;

engine::Ref<QxButton> QxButton::createWithSize(const Size& size) {
    engine::Ref<QxButton> button(new QxButton());
    if (!button->initWithSize(size)) return nullptr;
    return button;
}

engine::Ref<QxButton> QxButton::createWithSize(const Size& size, BUTTON_PRESS_TYPE type) {
    auto button = createWithSize(size);
    if (button) button->pressType = type;
    return button;
}

bool QxButton::init() { return QxSprite::init(); }

bool QxButton::initWithSize(const Size& size) {
    // Must come first: the last step uses contentSprite_ directly, without the creating getter.
    getContentSprite();
    if (!init()) return false;
    size_ = size;
    applyButtonRect(size);
    const Rect box = getBoundingBox();
    contentSprite_->setPosition(box.size.width / 2, box.size.height / 2);
    return true;
}

void QxButton::applyButtonRect(const Size& size) {
    // setTextureRect comes back through setContentSize. The flag sends that call to the base
    // class; without it, setContentSize, reloadContentSize and applyButtonRect would call each
    // other endlessly.
    applyingRect_ = true;
    setTextureRect(Rect(0, 0, size.width, size.height));
    applyingRect_ = false;
}

engine::Sprite* QxButton::getContentSprite() {
    if (!contentSprite_) {
        contentSprite_ = engine::Sprite::create();
        addChild(contentSprite_);
    }
    return contentSprite_;
}

void QxButton::setContentSize(const Size& size) {
    // The engine sizes an untextured sprite through here when its rectangle changes.
    if (applyingRect_) {
        QxSprite::setContentSize(size);
        return;
    }
    size_ = size;
    reloadContentSize();
}

// Resizes the touch area first, because the content sprite is then centred by the resulting
// content size.
void QxButton::reloadContentSize() {
    applyButtonRect(size_);
    engine::Sprite* content = getContentSprite();
    content->setTextureRect(Rect(0, 0, size_.width, size_.height));
    content->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

void QxButton::setContentScale(float scale) {
    contentScale_ = contentScaleX_ = contentScaleY_ = scale;
    getContentSprite()->setScale(scale, scale);
}

void QxButton::setContentScaleX(float scale) {
    // Changes one axis only; contentScale_ keeps the last uniform value.
    contentScaleX_ = scale;
    getContentSprite()->setScaleX(scale);
}

void QxButton::setContentScaleY(float scale) {
    contentScaleY_ = scale;
    getContentSprite()->setScaleY(scale);
}

void QxButton::setTouchAreaScale(float scale) { touchAreaScaleX_ = touchAreaScaleY_ = scale; }

bool QxButton::isTouchingButton(const Vec2& worldPoint) const {
    const Vec2 world = getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    const Rect box = getBoundingBox();
    const float w = box.size.width * touchAreaScaleX_;
    const float h = box.size.height * touchAreaScaleY_;
    return Rect(world.x - w / 2, world.y - h / 2, w, h).containsPoint(worldPoint);
}

void QxButton::pressFeedbackOn() {
    if (pressType == BUTTON_PRESS_TYPE::SCALE) onSelectScale();
    else if (pressType == BUTTON_PRESS_TYPE::OPACITY) onSelectOpacity();
}

void QxButton::pressFeedbackOff() {
    if (pressType == BUTTON_PRESS_TYPE::SCALE) onDeselectScale();
    else if (pressType == BUTTON_PRESS_TYPE::OPACITY) onDeselectOpacity();
}

bool QxButton::onTouchBegan(engine::Touch* touch) {
    if (!active_) return false;
    if (!isTouchingButton(touch->getLocation())) return false;
    // A button on a hidden screen must not take the tap meant for what is shown.
    if (!isVisible()) return false;
    for (const engine::Node* n = getParent(); n; n = n->getParent())
        if (!n->isVisible()) return false;
    if (repeatCallback_) enableFastSwitching();
    pressFeedbackOn();
    if (touchBeginCallback_) {
        // The callback is copied before the call, here and in the other handlers, so that it may
        // replace or clear the stored one without destroying the function being run.
        auto cb = touchBeginCallback_;
        cb(this);
    }
    return true;
}

void QxButton::onTouchMoved(engine::Touch* touch) {
    if (isTouchingButton(touch->getLocation())) {
        // Does nothing while armed, so moving about inside does not restart the delay; coming back
        // from outside starts it afresh.
        if (repeatCallback_) enableFastSwitching();
        if (pressType == BUTTON_PRESS_TYPE::SCALE) onSelectScale();
        if (touchInsideCallback_) {
            auto cb = touchInsideCallback_;
            cb(this);
        }
    } else {
        pressFeedbackOff();
        if (touchOutsideCallback_) {
            auto cb = touchOutsideCallback_;
            cb(this);
        }
        disableFastSwitching();
    }
}

void QxButton::onTouchEnded(engine::Touch* touch) {
    // Disarming leaves repeatFired_ as it was, so the check below still knows whether this hold
    // repeated.
    disableFastSwitching();
    pressFeedbackOff();
    // A hold that auto-repeated has done its work already.
    if (repeatFired_) return;
    if (!isTouchingButton(touch->getLocation())) return;
    fire();
}

void QxButton::press() {
    if (active_) fire();
}

// Runs at most one callback: the sender form wins over the void form, and that over the bool form,
// whose result is ignored.
void QxButton::fire() {
    // Keep this button alive through its callback: a tap may replace the whole screen.
    engine::Ref<QxButton> keep(this);
    if (touchDownCallback_) {
        auto cb = touchDownCallback_;
        cb(this);
    } else if (voidTouchDownCallback_) {
        auto cb = voidTouchDownCallback_;
        cb();
    } else if (boolTouchDownCallback_) {
        auto cb = boolTouchDownCallback_;
        (void)cb();
    }
}

void QxButton::onSelectScale() {
    engine::Sprite* content = getContentSprite();
    // Scales from the stored resting value, not the current one, so repeated move events do not
    // shrink it further: a resting 2 gives 1.9 every time.
    content->setScaleX(contentScaleX_ * selectScale_);
    content->setScaleY(contentScaleY_ * selectScale_);
}

void QxButton::onDeselectScale() {
    engine::Sprite* content = getContentSprite();
    content->setScaleX(contentScaleX_);
    content->setScaleY(contentScaleY_);
}

void QxButton::onSelectOpacity() {
    engine::Sprite* content = getContentSprite();
    // Read before dimming, so that release can restore it.
    savedOpacity_ = content->getOpacity();
    if (opacityNodes_.empty()) {
        // A fade still running would overwrite the dimmed value.
        content->stopAllActions();
        content->setOpacity(100);
    } else {
        for (engine::Node* n : opacityNodes_) n->setOpacity(100);
    }
}

void QxButton::onDeselectOpacity() {
    // A content picture that was invisible when pressed comes back fully shown.
    const auto restore = static_cast<uint8_t>(savedOpacity_ == 0 ? 255 : savedOpacity_);
    if (opacityNodes_.empty()) {
        engine::Sprite* content = getContentSprite();
        content->stopAllActions();
        content->setOpacity(restore);
    } else {
        for (engine::Node* n : opacityNodes_) n->setOpacity(restore);
    }
}

void QxButton::enableFastSwitching() {
    if (repeatArmed_) return;
    repeatFired_ = false;
    frameCounter_ = 0;
    intervalCounter_ = 0;
    repeatInterval_ = kRepeatInterval;
    scheduleUpdate();
    repeatArmed_ = true;
}

void QxButton::disableFastSwitching() {
    if (!repeatArmed_) return;
    frameCounter_ = 0;
    intervalCounter_ = 0;
    unscheduleUpdate();
    repeatArmed_ = false;
}

// Counts frames, not seconds. With the defaults the 20th update ends the delay and also counts as
// the first of the interval, so the first repeat comes on update 29.
void QxButton::update(float dt) {
    (void)dt;
    if (!repeatArmed_) return;
    if (frameCounter_ < initialDelay_) {
        ++frameCounter_;
        if (frameCounter_ < initialDelay_) return;
    }
    ++intervalCounter_;
    if (intervalCounter_ < repeatInterval_) return;
    // Each repeat shortens the next wait by one frame down to the minimum: after update 29 they
    // come on 38, 46, 53, 59 and 64, then every 5.
    repeatInterval_ = std::max(repeatInterval_ - 1, minimumInterval_);
    intervalCounter_ = 0;
    // Set before the callback, and makes the coming lift skip the tap.
    repeatFired_ = true;
    if (repeatCallback_) {
        auto cb = repeatCallback_;
        cb(this);
    }
}

} // namespace game
