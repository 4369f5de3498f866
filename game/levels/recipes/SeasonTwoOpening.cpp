// The second season from its start, play positions 17 to 26.
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {
} // namespace

const RecipeGroup kSeasonTwoOpening{};

} // namespace game
