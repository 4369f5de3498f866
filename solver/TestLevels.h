#pragma once
// Levels that only the solver's own tests open, by name ("test:circle", "test:unreachable", "test:slow",
// "test:stuck"). They stand in for the level of the running game scene and are never in the
// play order.
#include <string>

namespace solver {

bool isTestLevel(const std::string& name);
// Swaps the running game scene's level for the named test level; false when there is no
// game scene or no such level.
bool openTestLevel(const std::string& name);

} // namespace solver
