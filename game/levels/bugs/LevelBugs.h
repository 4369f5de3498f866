#pragma once
// A large beetle carries a stack of five targets on its back; five drops wait on a line at
// the right edge. The first hit wakes it and it crawls from waypoint to waypoint, so every
// further drop must strike a moving beetle. The last hit stops it.
#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"

namespace game {

class LevelBugs : public Level {
public:
    static engine::Ref<LevelBugs> create();
    std::string getClassName() const override { return "LevelBugs"; }

    void configure() override;

protected:
    LevelBugs() = default;
    bool init() override;
};

} // namespace game
