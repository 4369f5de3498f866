#pragma once
// The factories of the levels that are classes of their own, one per id. Each is defined
// beside its class; a factory that returns null leaves its id to a standard level with the
// base set-up only.
#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"

namespace game {

engine::Ref<Level> createClockLevel();    // id 3
engine::Ref<Level> createFinalLevel();    // id 35, the padlock
engine::Ref<Level> createMountainLevel(); // id 36
engine::Ref<Level> createSnakeLevel();    // id 58
engine::Ref<Level> createBugsLevel();     // id 59
engine::Ref<Level> createSpaceLevel();    // id 65

} // namespace game
