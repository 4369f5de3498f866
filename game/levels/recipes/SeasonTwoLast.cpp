// The second season's last stretch before the mountain, play positions 44 to 51.
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {
} // namespace

const RecipeGroup kSeasonTwoLast{};

} // namespace game
