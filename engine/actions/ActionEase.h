/*
 * Declares easing curves as free functions, plus a family of interval actions that each hold one
 * inner interval action. The wrappers share their start, stop and update code in one base class,
 * and a concrete ease supplies its curve by overriding map(). Two macros stamp out the concrete
 * classes, and both are undefined at the end so they do not leak to includers.
 */
#pragma once
// Ease wrappers: they play an interval action with its progress reshaped by the standard
// Penner equations.
#include "engine/actions/ActionInterval.h"

namespace engine {

namespace ease {
float in(float t, float rate);       // t^rate
// With rate 2 a quarter of the time gives half of the way: 0.25^(1/2) = 0.5, while in() gives
// 0.25^2 = 0.0625.
float out(float t, float rate);      // t^(1/rate)
float inOut(float t, float rate);
float sineInOut(float t);
float quadInOut(float t);
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
float backOut(float t);
float backIn(float t);
float backInOut(float t);
float sineIn(float t);
float sineOut(float t);
float quadIn(float t);
float quadOut(float t);
} // namespace ease

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_; }

protected:
    bool initWithAction(ActionInterval* inner);
    // Takes linear progress and returns the reshaped one. The standard back and elastic curves
    // leave 0..1 on the way, so an inner action can be handed such values.
    virtual float map(float t) const = 0;
    Ref<ActionInterval> inner_;
};

// For eases with one number, kept in rate_; the elastic classes use the same slot for their
// period.
#define ENGINE_EASE_RATE(Name)                                  \
    class Name : public ActionEase {                            \
    public:                                                     \
        static Ref<Name> create(ActionInterval* a, float rate); \
        Ref<Action> clone() const override;                     \
                                                                \
    protected:                                                  \
        float map(float t) const override;                      \
        float rate_ = 2;                                        \
    };
#define ENGINE_EASE_PLAIN(Name)                     \
    class Name : public ActionEase {                \
    public:                                         \
        static Ref<Name> create(ActionInterval* a); \
        Ref<Action> clone() const override;         \
                                                    \
    protected:                                      \
        float map(float t) const override;          \
    };

ENGINE_EASE_RATE(EaseIn)
ENGINE_EASE_RATE(EaseOut)
ENGINE_EASE_RATE(EaseInOut)
// Elastic eases take a period (default 0.3).
ENGINE_EASE_RATE(EaseElasticIn)
ENGINE_EASE_RATE(EaseElasticOut)
ENGINE_EASE_RATE(EaseElasticInOut)
ENGINE_EASE_PLAIN(EaseSineIn)
ENGINE_EASE_PLAIN(EaseSineOut)
ENGINE_EASE_PLAIN(EaseSineInOut)
ENGINE_EASE_PLAIN(EaseQuadraticActionIn)
ENGINE_EASE_PLAIN(EaseQuadraticActionOut)
ENGINE_EASE_PLAIN(EaseQuadraticActionInOut)
ENGINE_EASE_PLAIN(EaseBackIn)
ENGINE_EASE_PLAIN(EaseBackOut)
ENGINE_EASE_PLAIN(EaseBackInOut)

#undef ENGINE_EASE_RATE
#undef ENGINE_EASE_PLAIN

} // namespace engine
