/*
 * Feeds touches and frames to the game, polling the watch after each.
 */
#include "solver/Sim.h"

#include "engine/core/Director.h"

namespace solver {

void Sim::touch(host::InputEvent::Kind kind) {
    host::InputEvent e;
    e.frame = frame_;
    e.kind = kind;
    e.x = tapX_;
    e.y = tapY_;
    host_.dispatch(e);
    watch_.poll();
}

void Sim::step() {
    engine::Director::getInstance()->mainLoop(false);
    // Advances only after the loop, so touches before the first step carry 0.
    ++frame_;
    watch_.poll();
}

} // namespace solver
