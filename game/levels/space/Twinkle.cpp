#include "game/levels/space/Twinkle.h"

#include <algorithm>

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Node.h"

namespace game {

void Twinkle::addStar(engine::Node* star, float halfSeconds, uint8_t dimOpacity, float dimScale,
                      uint8_t brightOpacity, float brightScale) {
    if (!star) return;
    Star s{};
    s.node = star;
    // As a FadeTo keeps its duration, and the spawns and the sequence add them up.
    s.half = halfSeconds > 0 ? static_cast<double>(halfSeconds) : 0;
    s.halves[0] = {dimOpacity, dimScale};
    s.halves[1] = {brightOpacity, brightScale};
    stars_.push_back(s);
}

engine::Ref<engine::Action> Twinkle::clone() const {
    engine::Ref<Twinkle> t = create();
    for (const Star& s : stars_)
        t->addStar(s.node, static_cast<float>(s.half), s.halves[0].opacity, s.halves[0].scale, s.halves[1].opacity,
                   s.halves[1].scale);
    return t;
}

void Twinkle::startWithTarget(engine::Node* target) {
    Action::startWithTarget(target);
    for (Star& s : stars_) {
        s.current = 0;
        s.started = false;
    }
}

void Twinkle::stop() {
    for (Star& s : stars_) s.started = false;
    Action::stop();
}

void Twinkle::step(float dt) {
    const double d = dt;
    for (Star& s : stars_) advance(s, d);
}

void Twinkle::advance(Star& s, double dt) {
    // What is left of the step when a half ends goes to the next half, and after the second
    // half the loop starts again in the same frame, as a sequence in a repeat carries it.
    engine::Node* node = s.node;
    double remaining = dt;
    for (;;) {
        const Half& h = s.halves[s.current];
        if (!s.started) {
            s.fromOpacity = node->getOpacity();
            s.startX = node->getScaleX();
            s.startY = node->getScaleY();
            s.deltaX = h.scale - s.startX;
            s.deltaY = h.scale - s.startY;
            s.halfElapsed = 0;
            s.started = true;
        }
        s.halfElapsed += remaining;
        double t = 1;
        if (s.half > engine::kTimeEpsilon && s.halfElapsed < s.half - engine::kTimeEpsilon)
            t = std::max(0.0, s.halfElapsed / s.half);
        const float f = static_cast<float>(t);
        node->setOpacity(engine::lerpByte(s.fromOpacity, h.opacity, f));
        node->setScale(s.startX + s.deltaX * f, s.startY + s.deltaY * f);
        if (!(s.halfElapsed >= s.half - engine::kTimeEpsilon)) return;
        s.started = false;
        remaining = s.halfElapsed - s.half;
        if (++s.current < 2) continue;
        s.current = 0;
        // A loop that takes no time runs once a frame, or this would never return.
        if (s.half + s.half <= engine::kTimeEpsilon) return;
    }
}

} // namespace game
