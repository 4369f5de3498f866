/*
 * Runs one shared clock that eases two time scales towards a common target. Touch calls only
 * change the pressed state and the target; update() moves the scales. The UI scale gets half the
 * rate, and since the rate is squared it closes the same gap at a quarter of the speed.
 */
#include "game/gameplay/QxTouch3D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"

namespace game {

namespace {
const char* const kScheduleKey = "QxTouch3D";
std::shared_ptr<QxTouch3D>& instanceSlot() {
    static std::shared_ptr<QxTouch3D> instance;
    return instance;
}
} // namespace

std::shared_ptr<QxTouch3D> QxTouch3D::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<QxTouch3D>();
    slot->ensureScheduled();
    return slot;
}

void QxTouch3D::resetInstance() {
    auto& slot = instanceSlot();
    // The scheduled closure holds a bare this, so it has to go before the slot lets the instance
    // go.
    if (slot) engine::Director::getInstance()->getScheduler()->unschedule(kScheduleKey, slot.get());
    slot.reset();
}

QxTouch3D::~QxTouch3D() = default;

void QxTouch3D::ensureScheduled() {
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    if (scheduler->isScheduled(kScheduleKey, this)) return;
    // The instance lives for the process (or until a test resets it, which unschedules it).
    scheduler->schedule([this](float dt) { update(dt); }, this, 0, -1, 0, false, kScheduleKey);
}

void QxTouch3D::set_touchStart() {
    touching_ = true;
    pressedTime_ = 0;
}

void QxTouch3D::set_touchEnd() {
    touching_ = false;
    target_ = 1.0f;
    pressedTime_ = 0;
}

void QxTouch3D::set_touch(float force, float maximumForce, const engine::Vec2& location) {
    (void)location;
    if (maximumForce <= 0) return; // no pressure to read
    // A force at a quarter of the maximum gives a target of 0.5, or 0.25 with long press; update()
    // raises anything below kSlowest.
    const float k = useLongPress_ ? 3.0f : 2.0f;
    target_ = 1.0f - (k * force * 100.0f / maximumForce) * 0.01f;
}

float QxTouch3D::approach(float current, float dt, float target, float rate) {
    float result = target;
    if (current != target) {
        // From 1.0 towards 0.1 with dt 0.016 and rate 5, the step is 0.9 × 0.016 × 25 = 0.36,
        // giving 0.64.
        const float step = std::fabs(target - current) * dt * rate * rate;
        result = current < target ? current + step : current - step;
    }
    return std::clamp(result, 0.0f, 1.0f);
}

void QxTouch3D::update(float dt) {
    float rate = 7.5f;
    if (touching_) {
        pressedTime_ += dt;
        rate = 5.0f;
    }
    if (useLongPress_) {
        // pressedTime_ grows only while touching and is zeroed at the end, so a released touch
        // never lowers the target here.
        if (pressedTime_ > kHoldDelay) target_ -= dt * 12.5f;
    } else if (touching_ && pressedTime_ < kHoldDelay) {
        // A zero rate makes the step zero, so both scales hold still until the delay is over.
        rate = 0;
    }
    target_ = std::clamp(target_, kSlowest, 1.0f);
    timeScale_ = approach(timeScale_, dt, target_, rate);
    uiTimeScale_ = approach(uiTimeScale_, dt, target_, rate * 0.5f);
}

} // namespace game
