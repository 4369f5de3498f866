#pragma once
// The window's clock: how many frames of 1/60 s are due each turn of the loop, so that
// game time follows real time. A frame that ran late is made up by stepping the game
// without drawing (the frame is dropped), up to a few frames; a longer stall is dropped,
// not replayed in a burst. While the game is stopped (in the background) every frame that
// passes is counted, however long the window slept.
namespace host {

class FrameClock {
public:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr int kMaxCatchUp = 5;

    // The frames due after elapsed seconds more; idle when the game is stopped.
    int advance(double elapsed, bool idle);
    // Starts the clock anew at the frame just shown: the next one is due a frame from now.
    // The first picture (the window's first draw, its first copy to the screen) costs what
    // it costs once, and is not made up by dropping the frames after it.
    void restart() { banked_ = 0; }
    // Seconds until the next frame is due.
    double untilNext() const { return banked_ >= kStep ? 0.0 : kStep - banked_; }

private:
    double banked_ = kStep; // the first frame is due at once
};

} // namespace host
