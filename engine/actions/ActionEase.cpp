/*
 * Bends the linear progress of a wrapped interval action through an easing curve. The functions in
 * the ease namespace are pure curves, and the macros at the end generate one action class per
 * curve, each supplying its own map(). An ease takes its duration from the inner action and does
 * the timekeeping itself. The inner action is started, updated with the mapped progress and
 * stopped, but not stepped from here.
 */
#include "engine/actions/ActionEase.h"

#include <cmath>

#include "engine/base/Math.h"

namespace engine {

namespace ease {

namespace {
constexpr float kPiF = 3.14159265358979323846f;
constexpr float kBackOvershoot = 1.70158f;
} // namespace

float in(float t, float rate) { return math::pow(t, rate); }

float out(float t, float rate) { return math::pow(t, 1.0f / rate); }

// Each half covers half the range and they meet at 0.5. With rate 2, progress 0.25 gives 0.125 and
// 0.75 gives 0.875.
float inOut(float t, float rate) {
    t *= 2;
    if (t < 1) return 0.5f * math::pow(t, rate);
    return 1.0f - 0.5f * math::pow(2.0f - t, rate);
}

float sineIn(float t) { return -math::cos(t * kPiF / 2) + 1; }
float sineOut(float t) { return math::sin(t * kPiF / 2); }
float sineInOut(float t) { return -0.5f * (math::cos(kPiF * t) - 1); }

float quadIn(float t) { return t * t; }
float quadOut(float t) { return -t * (t - 2); }
float quadInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t;
    t -= 1;
    return -0.5f * (t * (t - 2) - 1);
}

// The sine is shifted by a quarter period so that the swing peaks at 1 as t reaches the end. At t
// = 0 the formula leaves a small remainder (about -0.0005 with period 0.3), so both ends are
// returned exactly.
float elasticIn(float t, float period) {
    if (t == 0 || t == 1) return t;
    if (period <= 0) period = 0.3f;
    float s = period / 4;
    t -= 1;
    return -math::pow(2.0f, 10 * t) * math::sin((t - s) * 2 * kPiF / period);
}

float elasticOut(float t, float period) {
    if (t == 0 || t == 1) return t;
    if (period <= 0) period = 0.3f;
    float s = period / 4;
    return math::pow(2.0f, -10 * t) * math::sin((t - s) * 2 * kPiF / period) + 1;
}

float elasticInOut(float t, float period) {
    if (t == 0 || t == 1) return t;
    if (period <= 0) period = 0.3f * 1.5f;
    float s = period / 4;
    // Progress now runs from -1 to 1, and both branches come to 0.5 at its middle, 0.
    t = t * 2 - 1;
    if (t < 0) return -0.5f * math::pow(2.0f, 10 * t) * math::sin((t - s) * 2 * kPiF / period);
    return math::pow(2.0f, -10 * t) * math::sin((t - s) * 2 * kPiF / period) * 0.5f + 1;
}

// Dips below 0 before rising: at t = 0.5 the result is about -0.088. An inner action must
// therefore cope with progress outside 0..1.
float backIn(float t) {
    const float o = kBackOvershoot;
    return t * t * ((o + 1) * t - o);
}

float backOut(float t) {
    const float o = kBackOvershoot;
    t -= 1;
    return t * t * ((o + 1) * t + o) + 1;
}

float backInOut(float t) {
    const float o = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1) return (t * t * ((o + 1) * t - o)) / 2;
    t -= 2;
    return (t * t * ((o + 1) * t + o)) / 2 + 1;
}

} // namespace ease

// A null inner action fails here, which makes create() return null, so the other methods use
// inner_ unchecked. The duration is copied once, in full double precision; changing the inner
// action's duration later does not reach the ease.
bool ActionEase::initWithAction(ActionInterval* inner) {
    if (!inner) return false;
    inner_ = inner;
    initWithDuration(inner->getDurationPrecise());
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // An inner action without a target was never started or has already stopped, so it is not
    // stopped again.
    if (inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(map(t)); }

// The expression becomes the body of map(), so it can use t and rate_. clone() also clones the
// inner action, because a running action holds its own target and progress and two eases must not
// share it.
#define ENGINE_EASE_RATE_IMPL(Name, expr)                        \
    Ref<Name> Name::create(ActionInterval* a, float rate) {      \
        Ref<Name> e(new Name());                                 \
        if (!e->initWithAction(a)) return nullptr;               \
        e->rate_ = rate;                                         \
        return e;                                                \
    }                                                            \
    Ref<Action> Name::clone() const {                            \
        return create(refCast<ActionInterval>(inner_->clone()), rate_); \
    }                                                            \
    float Name::map(float t) const { return expr; }

#define ENGINE_EASE_PLAIN_IMPL(Name, expr)                                                      \
    Ref<Name> Name::create(ActionInterval* a) {                                                 \
        Ref<Name> e(new Name());                                                                \
        if (!e->initWithAction(a)) return nullptr;                                              \
        return e;                                                                               \
    }                                                                                           \
    Ref<Action> Name::clone() const { return create(refCast<ActionInterval>(inner_->clone())); } \
    float Name::map(float t) const { return expr; }

// For the three elastic eases rate_ is the period of the swing, and zero or less selects the
// curve's default: 0.3, or 0.45 for the in-out form.
ENGINE_EASE_RATE_IMPL(EaseIn, ease::in(t, rate_))
ENGINE_EASE_RATE_IMPL(EaseOut, ease::out(t, rate_))
ENGINE_EASE_RATE_IMPL(EaseInOut, ease::inOut(t, rate_))
ENGINE_EASE_RATE_IMPL(EaseElasticIn, ease::elasticIn(t, rate_))
ENGINE_EASE_RATE_IMPL(EaseElasticOut, ease::elasticOut(t, rate_))
ENGINE_EASE_RATE_IMPL(EaseElasticInOut, ease::elasticInOut(t, rate_))
ENGINE_EASE_PLAIN_IMPL(EaseSineIn, ease::sineIn(t))
ENGINE_EASE_PLAIN_IMPL(EaseSineOut, ease::sineOut(t))
ENGINE_EASE_PLAIN_IMPL(EaseSineInOut, ease::sineInOut(t))
ENGINE_EASE_PLAIN_IMPL(EaseQuadraticActionIn, ease::quadIn(t))
ENGINE_EASE_PLAIN_IMPL(EaseQuadraticActionOut, ease::quadOut(t))
ENGINE_EASE_PLAIN_IMPL(EaseQuadraticActionInOut, ease::quadInOut(t))
ENGINE_EASE_PLAIN_IMPL(EaseBackIn, ease::backIn(t))
ENGINE_EASE_PLAIN_IMPL(EaseBackOut, ease::backOut(t))
ENGINE_EASE_PLAIN_IMPL(EaseBackInOut, ease::backInOut(t))

#undef ENGINE_EASE_RATE_IMPL
#undef ENGINE_EASE_PLAIN_IMPL

} // namespace engine
