#include "host/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace host {

int FrameClock::advance(double elapsed, bool idle) {
    // Bounded before it is added, so no jump can make the bank overflow a frame count.
    const double bank = idle ? kMaxIdleSeconds : kMaxCatchUp * kStep;
    if (!std::isfinite(elapsed) || elapsed < 0) elapsed = elapsed > 0 ? bank : 0.0;
    banked_ = std::min(banked_ + std::min(elapsed, bank), bank);
    const int steps = static_cast<int>(banked_ / kStep);
    banked_ -= steps * kStep;
    return steps;
}

double FrameClock::secondsBetween(uint64_t from, uint64_t to, double ticksPerSecond) {
    if (to <= from || !(ticksPerSecond > 0)) return 0.0;
    return static_cast<double>(to - from) / ticksPerSecond;
}

} // namespace host
