#pragma once
// One link of a snake: an empty sprite that carries the link's dot and remembers where it
// stood when the frame began, so the link behind it can chase that spot.
#include "engine/base/Ref.h"
#include "engine/scene/Sprite.h"

namespace game {

class SnakePart : public engine::Sprite {
public:
    static engine::Ref<SnakePart> create() {
        engine::Ref<SnakePart> part(new SnakePart());
        return part->initWithTexture(nullptr, engine::Rect::ZERO) ? part : nullptr;
    }
    std::string getClassName() const override { return "SnakePart"; }

    virtual engine::Vec2 getStartPosition() const { return startPosition_; }
    virtual void setStartPosition(const engine::Vec2& p) { startPosition_ = p; }
    virtual engine::Sprite* getDot() const { return dot_; }
    virtual void setDot(engine::Sprite* dot) { dot_ = dot; }

protected:
    SnakePart() = default;

private:
    engine::Vec2 startPosition_;
    engine::Sprite* dot_ = nullptr; // a child of the part
};

} // namespace game
