// The third season, play positions 53 to 67.
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {
} // namespace

const RecipeGroup kSeasonThree{};

} // namespace game
