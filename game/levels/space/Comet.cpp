/*
 * Makes a tinted dot sprite and leaves its streak unset, for the launcher to attach.
 */
#include "game/levels/space/Comet.h"

namespace game {

engine::Ref<Comet> Comet::create() {
    engine::Ref<Comet> comet(new Comet());
    if (!comet->initWithTexture(nullptr, engine::Rect::ZERO)) return nullptr;
    comet->setTexture("path_dot_0.png");
    comet->setColor(kColor);
    return comet;
}

} // namespace game
