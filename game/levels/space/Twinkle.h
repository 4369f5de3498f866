#pragma once
// The stars' twinkle: each star fades and shrinks to its dim state, then fades and grows to
// its bright one, each half in the same time, for ever. For every star it plays exactly as
// the loop of two spawns it stands for (RepeatForever of a Sequence of two Spawns of a FadeTo
// and a ScaleTo) to the last bit, frame by frame and with any time scale. One twinkle runs
// all the stars of a strip in one pass over a packed list: the space level twinkles some
// three and a half thousand stars at once, and as so many actions each frame's bookkeeping
// and scattered memory cost more than the twinkling itself.
#include <cstdint>
#include <vector>

#include "engine/actions/Action.h"

namespace game {

class Twinkle : public engine::Action {
public:
    static engine::Ref<Twinkle> create() { return engine::Ref<Twinkle>(new Twinkle()); }
    // Twinkles a star from its own opacity and scale, starting with the dim half. A star
    // added while the twinkle runs begins at its next step. The twinkle does not hold its
    // stars: they must live as long as the node it runs on, as a strip's own dots do (an
    // action that held nodes would free them from inside the action manager).
    void addStar(engine::Node* star, float halfSeconds, uint8_t dimOpacity, float dimScale, uint8_t brightOpacity,
                 float brightScale);
    size_t starCount() const { return stars_.size(); }

    // The copy twinkles the same stars, each from the start.
    engine::Ref<engine::Action> clone() const override;
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void step(float dt) override;

private:
    Twinkle() = default;

    // Each half is a FadeTo and a ScaleTo started together: they take the same steps, so
    // one clock serves both, and they read the star's opacity and scale when the half starts.
    struct Half {
        uint8_t opacity;
        float scale;
    };
    struct Star {
        engine::Node* node;
        double half;        // the length of a half, as a FadeTo keeps it
        double halfElapsed; // of the half it is in
        Half halves[2];
        float startX, startY, deltaX, deltaY;
        uint8_t fromOpacity;
        uint8_t current; // the half it is in
        bool started;    // whether that half has read the star's opacity and scale
    };
    static void advance(Star& s, double dt);

    std::vector<Star> stars_;
};

} // namespace game
