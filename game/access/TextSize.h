#pragma once
// Texts drawn at a share of the screen's height grow with the player's text size, but never
// past the screen's sides.
#include "engine/base/Types.h"

namespace engine {
class Label;
}

namespace game {

// The scale that shows the label at heightShare of the screen's height times the text size,
// made smaller where that would take it wider than nine tenths of the screen's width; 1 for a
// label that lays out nothing.
float textScaleFor(const engine::Label& label, float heightShare, const engine::Size& screen);

} // namespace game
