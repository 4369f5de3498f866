// Stand-ins for the special levels not built yet: each moves beside its own class when that
// class is written.
#include "game/levels/SpecialLevels.h"

namespace game {

// The mountain is built (LevelMountain::createConfigured) but joins the catalogue once the
// solver can follow a closing sequence that reports the completion 25.6 s after the last
// strike: its replay waits in tests/replays/awaiting-solver/051.txt.
engine::Ref<Level> createMountainLevel() { return nullptr; }

} // namespace game
