// Stand-ins for the special levels not built yet: each moves beside its own class when that
// class is written.
#include "game/levels/SpecialLevels.h"

namespace game {

engine::Ref<Level> createMountainLevel() { return nullptr; }

engine::Ref<Level> createSpaceLevel() { return nullptr; }

} // namespace game
