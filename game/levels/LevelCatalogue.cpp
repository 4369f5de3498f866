/*
 * Looks an id up in a small table of factories and falls back to a recipe level when the id is
 * absent or its factory returns null.
 */
#include "game/levels/LevelCatalogue.h"

#include "game/levels/Level0.h"
#include "game/levels/SpecialLevels.h"

namespace game {

namespace {
struct Special {
    int id;
    engine::Ref<Level> (*create)();
};

constexpr Special kSpecialLevels[] = {
    {3, createClockLevel},   {35, createFinalLevel}, {36, createMountainLevel},
    {58, createSnakeLevel},  {59, createBugsLevel},  {65, createSpaceLevel},
};

const Special* specialFor(int id) {
    for (const Special& s : kSpecialLevels)
        if (s.id == id) return &s;
    return nullptr;
}
} // namespace

bool isSpecialLevel(int id) { return specialFor(id) != nullptr; }

engine::Ref<Level> createLevel(int id) {
    if (const Special* special = specialFor(id)) {
        // A special level is returned as made, so its factory must configure it. Id 36's factory
        // returns null and falls through.
        if (engine::Ref<Level> level = special->create()) return level;
    }
    auto level = Level0::create();
    if (!level) return nullptr;
    level->configure(id);
    return level;
}

} // namespace game
