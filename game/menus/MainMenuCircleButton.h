#pragma once
// One level circle of the season pages, as the pages controller keeps it.
#include "game/menus/GridTile.h"

namespace game {

struct MainMenuCircleButton {
    static constexpr int kOpen = 1;
    static constexpr int kSelected = 2;
    static constexpr int kLocked = 3;

    GridTile* tile = nullptr; // the circle sprite; the page's grid owns it
    int state = kOpen;
    float ringScale = 1; // the ring's resting scale
    int level = 0;       // level index 0 to 67
};

} // namespace game
