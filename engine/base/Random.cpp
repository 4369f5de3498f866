/*
 * Draws all come from one 64-bit state that nextRaw() advances, so adding or dropping a draw
 * shifts the results that follow.
 */
#include "engine/base/Random.h"

namespace engine {

namespace {
// splitmix64: small, fast, and the same on every platform.
uint64_t gSeed = 1;
uint64_t gState = 1;

uint64_t nextRaw() {
    uint64_t z = (gState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Random::seed(uint64_t s) {
    gSeed = s;
    gState = s;
}

uint64_t Random::currentSeed() { return gSeed; }

uint32_t Random::next() { return static_cast<uint32_t>(nextRaw() >> 32); }

int Random::intInRange(int lo, int hi) {
    if (hi < lo) {
        int t = lo;
        lo = hi;
        hi = t;
    }
    // Widened to 64 bits, since the full int range has 2^32 values.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - static_cast<int64_t>(lo)) + 1;
    // Rejection keeps every value equally likely.
    uint64_t limit = (UINT64_MAX / span) * span;
    uint64_t r;
    do {
        r = nextRaw();
    } while (r >= limit);
    // For 1 to 6 the span is 6, and a draw with remainder 4 gives 5.
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

// Keeps 24 bits, which a float holds exactly, so the largest result stays below 1.
float Random::float01() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

float Random::floatInRange(float lo, float hi) { return lo + (hi - lo) * float01(); }

float Random::minus1To1() { return float01() * 2.0f - 1.0f; }

} // namespace engine
