#pragma once
// The one question the rest of the game asks of the levels: the level object for an id.
// Six levels have classes of their own; every other id is a standard level built from its
// recipe, and an id with neither gets a standard level with the base set-up only.
#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"

namespace game {

// Configured and ready to be hosted; null only when a level cannot be made at all.
engine::Ref<Level> createLevel(int id);

// True for the ids whose level is a class of its own rather than a recipe.
bool isSpecialLevel(int id);

} // namespace game
