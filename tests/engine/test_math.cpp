// The engine's own sine, cosine, arc tangent and power: the float nearest the true value (the
// library's double-precision answer, rounded once), the same in every build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "engine/base/Math.h"

namespace {

// Floats apart: 0 for the same float, 1 for neighbours.
int64_t ulpsApart(float a, float b) {
    // Maps a float's bits to an integer that rises with its value. Negative floats grow in bits as
    // they fall in value, so they are mirrored: -0.0f has the bits of INT32_MIN and gets key 0,
    // the same as 0.0f, and the next float below gets -1.
    auto key = [](float f) {
        int32_t i = 0;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    // Taken in 64 bits, since floats of opposite sign can have keys further apart than 32 bits
    // hold.
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// Over a sweep the results are the rounded true values: a float off by one at most, where the
// true value lies next to a tie, and never more.
template <class Ours, class Truth>
void sweep(const char* what, float from, float to, int steps, Ours ours, Truth truth) {
    int off = 0;
    for (int i = 0; i <= steps; ++i) {
        // Rounding in x does no harm, because ours and truth are both asked about this same float.
        const float x = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        const float got = ours(x);
        const float want = static_cast<float>(truth(static_cast<double>(x)));
        // A failure here leaves only this sweep; the calling test goes on with its next one.
        ASSERT_LE(ulpsApart(got, want), 1) << what << "(" << x << ") = " << got << ", not " << want;
        off += got != want;
    }
    // The division is whole: 200000 steps allow 200 results off by one, 2000 steps allow 2.
    EXPECT_LE(off, steps / 1000) << what << ": too many results a float away from the nearest";
}

TEST(Math, SineAndCosineAreTheNearestFloatsAtEveryTurn) {
    // Sixty radians is about nine and a half turns each way.
    sweep("sin", -60.0f, 60.0f, 200000, engine::math::sin, [](double x) { return std::sin(x); });
    sweep("cos", -60.0f, 60.0f, 200000, engine::math::cos, [](double x) { return std::cos(x); });
    sweep("sin", -1e-3f, 1e-3f, 2000, engine::math::sin, [](double x) { return std::sin(x); });
    // The pair must equal the single functions exactly, also at 1000 and 123456, far outside the
    // sweeps.
    for (float x : {0.0f, 0.5f, -2.0f, 1000.0f, 123456.0f}) {
        float s = 0, c = 0;
        engine::math::sinCos(x, s, c);
        EXPECT_EQ(s, engine::math::sin(x));
        EXPECT_EQ(c, engine::math::cos(x));
    }
}

TEST(Math, ExactValuesAndTheEdges) {
    struct Case {
        float got, want;
    };
    const Case cases[] = {
        {engine::math::sin(0.0f), 0.0f},         {engine::math::cos(0.0f), 1.0f},
        {engine::math::pow(2.0f, 3.0f), 8.0f},   {engine::math::pow(0.5f, 2.0f), 0.25f},
        {engine::math::pow(9.0f, 0.5f), 3.0f},   {engine::math::pow(0.0f, 2.0f), 0.0f},
        {engine::math::pow(0.0f, 0.0f), 1.0f},   {engine::math::pow(-2.0f, 3.0f), -8.0f},
        {engine::math::pow(-2.0f, 2.0f), 4.0f},  {engine::math::pow(1.0f, 1e30f), 1.0f},
        {engine::math::pow(2.0f, -10.0f), 1.0f / 1024},
        {engine::math::atan2(0.0f, 1.0f), 0.0f}, {engine::math::atan2(1.0f, 0.0f), std::numbers::pi_v<float> / 2},
        {engine::math::atan2(0.0f, -1.0f), std::numbers::pi_v<float>},
        {engine::math::atan2(-0.0f, -1.0f), -std::numbers::pi_v<float>},
        {engine::math::atan2(-1.0f, 0.0f), -std::numbers::pi_v<float> / 2},
        {engine::math::atan2(1.0f, 1.0f), std::numbers::pi_v<float> / 4},
        {engine::math::atan2(-1.0f, -1.0f), static_cast<float>(-3 * std::numbers::pi / 4)},
    };
    // Compared with ==, so a zero of either sign passes where 0 is wanted.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
    // NaN equals nothing, itself included, so it can't go in the table.
    EXPECT_TRUE(std::isnan(engine::math::pow(-2.0f, 0.5f)));
    EXPECT_EQ(engine::math::pow(0.0f, -1.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(engine::math::pow(2.0f, 200.0f), std::numeric_limits<float>::infinity());
    // The odd exponent keeps the base's minus sign, and 2 to the 201st is past the largest float,
    // just under 2 to the 128th.
    EXPECT_EQ(engine::math::pow(-2.0f, 201.0f), -std::numeric_limits<float>::infinity());
}

TEST(Math, ArcTangentAndPowerAreTheNearestFloats) {
    // Every side of the circle, the steep and the flat, and the eases' powers and their rates.
    sweep("atan2(x, 1)", -40.0f, 40.0f, 100000, [](float x) { return engine::math::atan2(x, 1.0f); },
          [](double x) { return std::atan2(x, 1.0); });
    // Step 50000 lands on x = 0 exactly, the straight-up direction.
    sweep("atan2(1, x)", -40.0f, 40.0f, 100000, [](float x) { return engine::math::atan2(1.0f, x); },
          [](double x) { return std::atan2(1.0, x); });
    sweep("atan2(-3, x)", -40.0f, 40.0f, 100000, [](float x) { return engine::math::atan2(-3.0f, x); },
          [](double x) { return std::atan2(-3.0, x); });
    // A third is rounded to a float first, and truth widens that same float, so both raise to one
    // exponent.
    for (float rate : {0.5f, 1.0f / 3.0f, 2.0f, 3.0f, 2.5f})
        sweep("pow(t, rate)", 0.0f, 2.0f, 40000, [rate](float t) { return engine::math::pow(t, rate); },
              [rate](double t) { return std::pow(t, static_cast<double>(rate)); });
    sweep("pow(2, x)", -30.0f, 30.0f, 60000, [](float x) { return engine::math::pow(2.0f, x); },
          [](double x) { return std::pow(2.0, x); });
}

} // namespace
