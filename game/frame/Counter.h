#pragma once
// Counters kept in the preferences (launches, rating prompts) are read from the player's own
// file, which may hold any number: they stop at the largest int instead of overflowing.
#include <climits>

namespace game {

constexpr int nextCount(int n) { return n < INT_MAX ? n + 1 : n; }

} // namespace game
