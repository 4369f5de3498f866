#pragma once
// A claimed win, proven by playing it: one level opened on a fresh data folder with the seed
// and screen size it was played at, the claim's input played into it frame by frame as a
// headless run plays a script, and the verdict. The win stands only when the level is
// completed by the attempt the input plays, before any attempt fails. The games server
// proves every win it is sent this way, with the game's own code.
#include <cstdint>
#include <string>
#include <vector>

#include "host/InputScript.h"

namespace host {

constexpr int kLevelCount = 68;

struct LevelClaim {
    int level = 0; // play index
    int width = 1280, height = 720;
    uint64_t seed = 1;
    std::vector<InputEvent> events;
};

struct ReplayBounds {
    unsigned long lastEventFrame = 36000; // no input later than this: ten minutes of play
    // For the last shot to land and the level to report: a finale plays a while first.
    unsigned long framesAfterLastEvent = 3600;
    int maxSide = 7680;                        // screen sides from 1 to this many pixels
};

enum class Verdict { Won, Lost, Refused, Failed };

struct ReplayOutcome {
    Verdict verdict = Verdict::Failed;
    std::string reason; // why not won, in a few words ("" when won)
    unsigned long frames = 0;
};

// What makes a claim unplayable under the bounds (a level that does not exist, a size out of
// range, input past the last frame allowed), or "".
std::string claimProblem(const LevelClaim& claim, const ReplayBounds& bounds);

// Plays the claim in this process, on dataDir (an empty folder the run may fill). Runs the
// game's singletons: one replay at a time in a process.
ReplayOutcome replayLevel(const LevelClaim& claim, const ReplayBounds& bounds, const std::string& dataDir);

} // namespace host
