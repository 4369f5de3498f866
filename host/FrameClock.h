#pragma once
// The window's clock: how many frames of 1/60 s are due each turn of the loop, so that
// game time follows real time. A frame that ran late is made up by stepping the game
// without drawing (the frame is dropped), up to a few frames; a longer stall is dropped,
// not replayed in a burst. While the game is stopped (in the background) every frame that
// passes is counted, however long the window slept (it wakes at least once a second). A jump
// of the system's clock, forward or back (a machine suspended, a clock set, a process stopped
// for a while) is one turn's time that no turn could take: it counts as one bank at most.
#include <cstdint>

namespace host {

class FrameClock {
public:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr int kMaxCatchUp = 5;
    // In the background a turn sleeps a second at most: ten seconds is no sleep, but a jump.
    static constexpr double kMaxIdleSeconds = 10.0;

    // The frames due after elapsed seconds more; idle when the game is stopped.
    int advance(double elapsed, bool idle);
    // Starts the clock anew at the frame just shown: the next one is due a frame from now.
    // The first picture (the window's first draw, its first copy to the screen) costs what
    // it costs once, and is not made up by dropping the frames after it.
    void restart() { banked_ = 0; }
    // Seconds until the next frame is due.
    double untilNext() const { return banked_ >= kStep ? 0.0 : kStep - banked_; }

    // Seconds between two readings of a counter of ticksPerSecond; none when the counter went
    // back.
    static double secondsBetween(uint64_t from, uint64_t to, double ticksPerSecond);

private:
    double banked_ = kStep; // the first frame is due at once
};

} // namespace host
