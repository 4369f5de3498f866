/*
 * Finds a level's recipe by scanning the group tables in turn.
 */
#include "game/levels/recipes/Recipes.h"

namespace game {

Recipe findRecipe(int id) {
    // The first match wins; a new group must be added here.
    for (const RecipeGroup* group : {&kLessons, &kSeasonOne, &kSeasonTwoOpening, &kSeasonTwoMiddle,
                                     &kSeasonTwoClosing, &kSeasonTwoLast, &kSeasonThree})
        for (const RecipeEntry& entry : group->recipes)
            if (entry.id == id) return entry.build;
    return nullptr;
}

} // namespace game
