#pragma once
// The hint under a lesson level: warm beige text in the current language's font, a fixed
// share of the screen high, hidden until the lesson's opening slide is over.
#include <string>

#include "engine/base/Types.h"
#include "engine/scene/Label.h"

namespace game {

class Level;

// A child of the level at position, opacity 0.
engine::Label* addLessonLabel(Level& level, const std::string& text, const engine::Vec2& position);

} // namespace game
