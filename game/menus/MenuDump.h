#pragma once

namespace game {

// Adds the "menu" section to the dump: the page and level shown, every circle's state,
// the arrows' activity and whether the settings panel is open.
void registerMenuDump();

} // namespace game
