#pragma once
// The recipes of the standard levels, one small function per level id. Each builds on a
// level whose base set-up has already run.
namespace game {

class Level0;

using Recipe = void (*)(Level0& level);

// The recipe of a level id, or null for ids that build nothing of their own.
Recipe findRecipe(int id);

void recipe0(Level0& level); // the tap lesson
void recipe1(Level0& level); // the circle
void recipe2(Level0& level); // "blue shoots first"

} // namespace game
