// The middle of the second season, play positions 27 to 34.
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {
} // namespace

const RecipeGroup kSeasonTwoMiddle{};

} // namespace game
