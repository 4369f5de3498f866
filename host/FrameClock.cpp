#include "host/FrameClock.h"

#include <algorithm>

namespace host {

int FrameClock::advance(double elapsed, bool idle) {
    banked_ += std::max(0.0, elapsed);
    if (!idle) banked_ = std::min(banked_, kMaxCatchUp * kStep);
    const int steps = static_cast<int>(banked_ / kStep);
    banked_ -= steps * kStep;
    return steps;
}

} // namespace host
