#pragma once
// The game as the search plays it: frame by frame, with a finger at one point of the screen.
// Frame f runs as a headless run runs it: that frame's input first, then the frame.
#include "host/Host.h"
#include "host/InputScript.h"
#include "host/LevelWatch.h"

namespace solver {

class Sim {
public:
    Sim(host::Host& host, float tapX, float tapY) : host_(host), tapX_(tapX), tapY_(tapY) {}

    // Input of the current frame (window pixels at the tap point, finger 0).
    void touch(host::InputEvent::Kind kind);
    // Runs the current frame; the next one becomes current.
    void step();
    unsigned long frame() const { return frame_; }
    host::LevelWatch& watch() { return watch_; }
    float tapX() const { return tapX_; }
    float tapY() const { return tapY_; }

private:
    host::Host& host_;
    float tapX_, tapY_;
    unsigned long frame_ = 0;
    host::LevelWatch watch_;
};

} // namespace solver
