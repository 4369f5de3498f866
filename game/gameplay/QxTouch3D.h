#pragma once
// The slow-motion clock: turns a held (or pressed) touch into a smoothed time scale for the
// engine, and a slower copy of it for the level's zoom and the edge glow.
#include <memory>

#include "engine/base/Types.h"

namespace game {

class QxTouch3D {
public:
    static constexpr float kSlowest = 0.1f;
    // Nothing slows during the first tenth of a second of a touch: a quick tap stays a tap.
    static constexpr float kHoldDelay = 0.1f;

    // Schedules its own per-frame update on the engine, again after a director reset.
    static std::shared_ptr<QxTouch3D> getInstance();
    // Back to the values at start (tests).
    static void resetInstance();
    virtual ~QxTouch3D();

    virtual bool getUseLongPress() const { return useLongPress_; }
    virtual void setUseLongPress(bool v) { useLongPress_ = v; }

    void set_touchStart();
    void set_touchEnd();
    void set_touch(float force, float maximumForce, const engine::Vec2& location);

    float getTimeScale() const { return timeScale_; }
    float getUITimeScale() const { return uiTimeScale_; }
    float getTarget() const { return target_; }
    bool isTouching() const { return touching_; }
    bool isInSlowMotion() const { return timeScale_ < 1.0f; }

    // dt: the engine's frame time, already scaled by the time scale.
    void update(float dt);
    // Moves current towards target by |target − current| × dt × rate², within 0..1.
    static float approach(float current, float dt, float target, float rate);

private:
    void ensureScheduled();

    bool useLongPress_ = false;
    float timeScale_ = 1.0f;
    float target_ = 1.0f;
    bool touching_ = false;
    float pressedTime_ = 0;
    float uiTimeScale_ = 1.0f;
};

} // namespace game
