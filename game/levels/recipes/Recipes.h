#pragma once
// The recipes of the standard levels, one small function per level id, grouped in a few
// files by their place in the play order. Each builds on a level whose base set-up has
// already run. A group lists its recipes in a table; adding a level is one function and one
// row in its group's table.
#include <span>

namespace game {

class Level0;

using Recipe = void (*)(Level0& level);

struct RecipeEntry {
    int id;
    Recipe build;
};

struct RecipeGroup {
    std::span<const RecipeEntry> recipes;
};

// The groups, one per file.
extern const RecipeGroup kLessons;          // play positions 1 to 3
extern const RecipeGroup kSeasonOne;        // the rest of the first season, 4 to 16
extern const RecipeGroup kSeasonTwoOpening; // 17 to 26
extern const RecipeGroup kSeasonTwoMiddle;  // 27 to 34
extern const RecipeGroup kSeasonTwoClosing; // 35 to 43
extern const RecipeGroup kSeasonTwoLast;    // 44 to 51
extern const RecipeGroup kSeasonThree;      // 53 to 67

// The recipe of a level id, or null for ids that build nothing of their own.
Recipe findRecipe(int id);

} // namespace game
