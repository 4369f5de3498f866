#include "game/levels/recipes/Recipes.h"

namespace game {

Recipe findRecipe(int id) {
    switch (id) {
    case 0: return recipe0;
    case 1: return recipe1;
    case 2: return recipe2;
    default: return nullptr;
    }
}

} // namespace game
