#pragma once
// The input of the attempt being played, kept as it is played: when the level is completed,
// its winning attempt is at hand as an input script the games server can replay (a few
// hundred bytes a level). An attempt starts with each new level on the screen (a retry is a
// new level), and its frames count from there, as a headless run of that level counts them.
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"
#include "host/InputScript.h"

namespace host {

class AttemptRecorder {
public:
    // The run starts: the level open now (if any) is an attempt from frame 0.
    void start();
    // An input about to reach the game in the frame that runs next.
    void record(const InputEvent& e);
    // A frame has run: a level that came on the screen in it starts a new attempt with the
    // next frame.
    void afterFrame();
    // The current attempt as an input script.
    std::string script() const;
    // Lets the level go (before the game itself goes).
    void stop() { level_ = nullptr; }

private:
    // Held, so that a retry's new level is never taken for the old one at the same address.
    engine::Ref<game::Level> level_;
    unsigned long base_ = 0;              // the run's frame that is the attempt's frame 0
    std::vector<InputEvent> events_;
};

} // namespace host
