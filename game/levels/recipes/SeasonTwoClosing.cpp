// The second season up to the mountain, play positions 35 to 51.
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {
} // namespace

const RecipeGroup kSeasonTwoClosing{};

} // namespace game
