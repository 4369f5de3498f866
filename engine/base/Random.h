#pragma once
// The one seeded random engine of the process. The same seed and the same input give the
// same game, so every random draw of the game goes through here; distributions are our own
// (the standard library's are not the same everywhere).
#include <cstdint>

namespace engine {

class Random {
public:
    static void seed(uint64_t s);
    static uint64_t currentSeed();
    static uint32_t next();                 // 32 uniform bits
    static int intInRange(int lo, int hi);  // uniform in [lo, hi], both ends included
    static float float01();                 // uniform in [0, 1)
    static float floatInRange(float lo, float hi); // uniform in [lo, hi)
    static float minus1To1();               // uniform in [-1, 1)
};

} // namespace engine
