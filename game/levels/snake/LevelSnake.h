#pragma once
// Two green snakes slither round the screen, one the other turned half a turn about the
// centre; a target rides on each head and each tail. The four drops run round a small
// circle in the middle that turns in elastic jerks.
#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"

namespace game {

class SnakeLayer;

class LevelSnake : public Level {
public:
    static engine::Ref<LevelSnake> create();
    std::string getClassName() const override { return "LevelSnake"; }

    void configure() override;

protected:
    LevelSnake() = default;
    bool init() override;
};

} // namespace game
