/*
 * Makes a level in two steps: create(), then configure(id), which applies the id's recipe.
 */
#include "game/levels/Level0.h"

#include "game/levels/recipes/Recipes.h"

namespace game {

engine::Ref<Level0> Level0::create() {
    engine::Ref<Level0> level(new Level0());
    return level->init() ? level : nullptr;
}

bool Level0::init() { return Level::init(); }

void Level0::configure() { Level::configure(); }

void Level0::configure(int id) {
    // Qualified, so a subclass's override is not called here.
    Level0::configure();
    if (Recipe recipe = findRecipe(id)) recipe(*this);
}

} // namespace game
