#include "game/levels/space/Twinkle.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace game {

engine::Ref<Twinkle> Twinkle::create(float halfSeconds, uint8_t dimOpacity, float dimScale, uint8_t brightOpacity,
                                     float brightScale) {
    engine::Ref<Twinkle> t(new Twinkle());
    t->halfSeconds_ = halfSeconds;
    t->halves_[0] = {dimOpacity, dimScale};
    t->halves_[1] = {brightOpacity, brightScale};
    // As a FadeTo keeps its duration, and the spawns and the sequence add them up.
    t->half_ = halfSeconds > 0 ? static_cast<double>(halfSeconds) : 0;
    t->initWithDuration(t->half_ + t->half_);
    return t;
}

engine::Ref<engine::Action> Twinkle::clone() const {
    return create(halfSeconds_, halves_[0].opacity, halves_[0].scale, halves_[1].opacity, halves_[1].scale);
}

void Twinkle::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    started_ = false;
}

void Twinkle::stop() {
    started_ = false;
    ActionInterval::stop();
}

double Twinkle::progress(double dt) {
    // What is left of the step when a half ends goes to the next half, and after the second
    // half the loop starts again in the same frame, as a sequence in a repeat carries it.
    double remaining = dt;
    for (;;) {
        const Half& h = halves_[current_];
        if (!started_) {
            fromOpacity_ = target_->getOpacity();
            startX_ = target_->getScaleX();
            startY_ = target_->getScaleY();
            deltaX_ = h.scale - startX_;
            deltaY_ = h.scale - startY_;
            halfElapsed_ = 0;
            started_ = true;
        }
        halfElapsed_ += remaining;
        double t = 1;
        if (half_ > engine::kTimeEpsilon && halfElapsed_ < half_ - engine::kTimeEpsilon)
            t = std::max(0.0, halfElapsed_ / half_);
        const float f = static_cast<float>(t);
        target_->setOpacity(engine::lerpByte(fromOpacity_, h.opacity, f));
        target_->setScale(startX_ + deltaX_ * f, startY_ + deltaY_ * f);
        if (!(halfElapsed_ >= half_ - engine::kTimeEpsilon)) return 0;
        started_ = false;
        remaining = halfElapsed_ - half_;
        if (++current_ < 2) continue;
        current_ = 0;
        // A loop that takes no time runs once a frame, or this would never return.
        if (half_ + half_ <= engine::kTimeEpsilon) return 0;
    }
}

} // namespace game
