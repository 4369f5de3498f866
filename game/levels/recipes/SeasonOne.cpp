// The rest of the first season, play positions 4 to 16.
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {
} // namespace

const RecipeGroup kSeasonOne{};

} // namespace game
