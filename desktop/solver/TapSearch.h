#pragma once
// The search for taps that complete a level. At each decision it tries the frames to come
// in order, each in a branch of its own (a fork: a full copy of the game), keeps the first
// tap whose shot strikes without failing the attempt, and goes on from there; a decision
// that leads nowhere sends the search back to try later frames of the one before.
#include <vector>

#include "desktop/solver/Sim.h"

namespace solver {

struct SearchBounds {
    unsigned long lastTapFrame = 3600; // no tap later than this frame
    double seconds = 120;              // wall time of the whole search
    unsigned long window = 600;        // frames after a decision in which its tap is looked for
    unsigned long settle = 600;        // frames a shot may fly before it counts as lost
    int triesPerDecision = 6;          // striking taps tried at one decision before giving it up
    unsigned long spread = 8;          // frames skipped after a striking tap that led nowhere:
                                       // its neighbours strike the same way
};

struct SearchResult {
    enum class Kind { Solved, NoSolution, OutOfTime };
    Kind kind = Kind::NoSolution;
    std::vector<unsigned long> taps; // frames of the downs; each up comes one frame later
    unsigned long frames = 0;        // the frame after the one in which the level was completed
    long branches = 0;               // taps tried
    int crashes = 0;                 // branches that died of a signal
};

// Searches from the sim's current frame; the sim's watch must have been started.
SearchResult searchTaps(Sim& sim, const SearchBounds& bounds);

// The solution as an input script for a headless run (no header).
std::vector<desktop::InputEvent> solutionScript(const SearchResult& result, float x, float y);

} // namespace solver
