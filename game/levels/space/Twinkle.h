#pragma once
// A star's twinkle: it fades and shrinks to its dim state, then fades and grows to its
// bright one, each half in the same time, for ever. It plays exactly as the loop of two
// spawns it stands for (RepeatForever of a Sequence of two Spawns of a FadeTo and a
// ScaleTo) to the last bit, frame by frame and with any time scale, but as one action: the
// space level runs some three and a half thousand of them at once.
#include <cstdint>

#include "engine/actions/ActionInterval.h"

namespace game {

class Twinkle : public engine::ActionInterval {
public:
    static engine::Ref<Twinkle> create(float halfSeconds, uint8_t dimOpacity, float dimScale, uint8_t brightOpacity,
                                       float brightScale);
    engine::Ref<engine::Action> clone() const override;
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    // What an interval's step does, without asking a twinkle whether it is done.
    void step(float dt) override {
        elapsed_ += dt;
        Twinkle::progress(dt);
    }

protected:
    double progress(double dt) override;

private:
    // Each half is a FadeTo and a ScaleTo started together: they take the same steps, so
    // one clock serves both, and they read the star's opacity and scale when the half starts.
    struct Half {
        uint8_t opacity;
        float scale;
    };
    float halfSeconds_ = 0;
    Half halves_[2]{};
    double half_ = 0; // the length of a half, as a FadeTo keeps it
    int current_ = 0;
    bool started_ = false;
    double halfElapsed_ = 0;
    uint8_t fromOpacity_ = 0;
    float startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

} // namespace game
