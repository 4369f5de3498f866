#pragma once
// A shooting comet: a small pale-blue dot whose motion streak, a sibling node, trails it.
#include "engine/base/Ref.h"
#include "engine/scene/MotionStreak.h"
#include "engine/scene/Sprite.h"

namespace game {

class Comet : public engine::Sprite {
public:
    static constexpr engine::Color3B kColor{167, 235, 255};

    static engine::Ref<Comet> create();
    std::string getClassName() const override { return "Comet"; }

    virtual engine::MotionStreak* getStreak() const { return streak_; }
    virtual void setStreak(engine::MotionStreak* s) { streak_ = s; }

protected:
    Comet() = default;

private:
    engine::MotionStreak* streak_ = nullptr; // not owned: a sibling
};

} // namespace game
