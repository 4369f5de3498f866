#pragma once
// The red "No internet connection" line that a panel flashes when a press needs the network.
#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/scene/Label.h"

namespace game {

// The message in the language's font, 6% of the panel's height tall and unseen; the caller
// places it and adds it.
engine::Ref<engine::Label> createNoInternetLabel(const engine::Size& panel);

// Fades the message in, holds it and fades it out, under tag; a call while that runs does
// nothing, so repeated presses do not restart it.
void flashNoInternetLabel(engine::Label* label, int tag);

} // namespace game
