#include "game/levels/MenuBgLayer.h"

#include <cmath>

#include "engine/core/Director.h"
#include "game/frame/SpaceDirector.h"

namespace game {

engine::Ref<MenuBgLayer> MenuBgLayer::create() {
    engine::Ref<MenuBgLayer> layer(new MenuBgLayer());
    return layer->init() ? layer : engine::Ref<MenuBgLayer>();
}

bool MenuBgLayer::init() {
    // A plain layer: the backdrop takes no touches and runs no loop.
    if (!Level::init()) return false;
    const engine::Size size = getContentSize();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // A quarter longer than the screen's diagonal, so every line runs off both edges.
    float length = 1.25f * std::sqrt(visible.width * visible.width + visible.height * visible.height);
    // Lines shrink to 0.75 on squarer screens; the backdrop's must still run off every edge.
    if (SpaceDirector::getInstance()->isAspectRatio4to3()) length /= 0.75f;

    struct Place {
        float x, y, rotation;
        Path** slot;
    };
    const Place places[] = {{0.178f, 0.515f, -60, &line1_}, {0.78f, 0.5f, -80, &line2_}, {0.5f, 0.5f, 38, &line3_}};
    for (const Place& p : places) {
        auto line = Path::createLine(length, 0);
        if (!line) return false;
        line->setPosition(p.x * size.width, p.y * size.height);
        line->setRotation(p.rotation);
        addChild(line);
        *p.slot = line.get();
        for (const auto& dot : line->getDots())
            dot->setOpacity(50);
    }
    return true;
}

} // namespace game
