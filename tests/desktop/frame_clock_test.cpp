// The window's clock: frames due a turn, what a late frame costs, the first picture's cost
// and the frames slept through in the background.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/FrameClock.h"

namespace {

using host::FrameClock;
constexpr double kStep = FrameClock::kStep;

struct Turn {
    double elapsed; // seconds since the turn before
    bool idle = false;
    bool restartAfter = false; // the turn showed the first picture
};

struct Case {
    const char* what;
    std::vector<Turn> turns;
    std::vector<int> steps; // frames due at each turn
};

TEST(FrameClockTest, FramesDueEachTurn) {
    const Case cases[] = {
        {"the first frame at once, then one a step", {{0}, {kStep}, {kStep}}, {1, 1, 1}},
        {"woken early, nothing is due yet", {{0}, {kStep * 0.5}, {kStep * 0.5}}, {1, 0, 1}},
        // Without the restart a first picture of 34 ms costs the next frame.
        {"a slow first picture counts against the frames after it", {{0}, {0.034}, {kStep}}, {1, 2, 1}},
        {"the clock starts at the first picture", {{0, false, true}, {0.034 - 0.034 + kStep}, {kStep}}, {1, 1, 1}},
        {"a frame late by half a step is not made up twice", {{0}, {kStep * 1.5}, {kStep * 0.5}}, {1, 1, 1}},
        {"a stall of 200 ms is made up by five frames, no more", {{0}, {0.2}, {kStep}}, {1, 5, 1}},
        {"in the background every frame slept through is counted", {{0}, {1.0, true}, {kStep}}, {1, 60, 1}},
        // A jump of the clock three years on overflowed the frame count in the background
        // (the sanitizers abort); an hour back stalled the window. Each is one bank at most.
        {"three years on in the background", {{0}, {9.5e7, true}, {kStep, true}}, {1, 600, 1}},
        {"three years on in play", {{0}, {9.5e7}, {kStep}}, {1, 5, 1}},
        {"an hour back in the background", {{0}, {-3600, true}, {kStep, true}}, {1, 0, 1}},
        {"an hour back in play", {{0}, {-3600}, {kStep}}, {1, 0, 1}},
        {"a reading that is no number", {{0}, {std::nan(""), true}, {std::numeric_limits<double>::infinity()}}, {1, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameClock clock;
        std::vector<int> got;
        for (const Turn& t : c.turns) {
            got.push_back(clock.advance(t.elapsed, t.idle));
            if (t.restartAfter) clock.restart();
        }
        EXPECT_EQ(got, c.steps);
    }
}

TEST(FrameClockTest, ACounterThatWentBackGivesNoTime) {
    EXPECT_EQ(FrameClock::secondsBetween(1000, 4000, 1000.0), 3.0);
    EXPECT_EQ(FrameClock::secondsBetween(4000, 1000, 1000.0), 0.0);
    EXPECT_EQ(FrameClock::secondsBetween(UINT64_MAX, 0, 1e9), 0.0);
}

TEST(FrameClockTest, UntilNextIsTheRestOfTheStep) {
    FrameClock clock;
    EXPECT_EQ(clock.untilNext(), 0.0); // the first frame is due
    EXPECT_EQ(clock.advance(0, false), 1);
    EXPECT_NEAR(clock.untilNext(), kStep, 1e-12);
    EXPECT_EQ(clock.advance(kStep * 0.25, false), 0);
    EXPECT_NEAR(clock.untilNext(), kStep * 0.75, 1e-12);
}

} // namespace
