#pragma once

namespace game {

// The three seasons of the level select, one page each.
enum SEASON : int {
    SEASON_1 = 1,
    SEASON_2 = 2,
    SEASON_3 = 3,
};

} // namespace game
