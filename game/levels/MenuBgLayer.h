#pragma once
// The quiet backdrop of the main menu: three very long, faint dotted lines crossing the
// screen. A kind of level so that it shares the level's node type, but with no players,
// aims, gesture or loop of its own.
#include "game/gameplay/Level.h"
#include "game/gameplay/Path.h"

namespace game {

class MenuBgLayer : public Level {
public:
    static engine::Ref<MenuBgLayer> create();
    std::string getClassName() const override { return "MenuBgLayer"; }

    // Children of the layer, not in the level's lists.
    Path* getLine1() const { return line1_; }
    Path* getLine2() const { return line2_; }
    Path* getLine3() const { return line3_; }

protected:
    MenuBgLayer() = default;
    bool init() override;

private:
    Path* line1_ = nullptr;
    Path* line2_ = nullptr;
    Path* line3_ = nullptr;
};

} // namespace game
