#pragma once
// The search for taps that complete a level. At each decision it tries the frames to come
// in order, each in a branch of its own (a fork: a full copy of the game), keeps the first
// tap whose shot strikes without failing the attempt, and goes on from there; a decision
// that leads nowhere sends the search back to try later frames of the one before.
//
// The windowed search builds on it to say how fair a level is. At each decision it first
// tries a tap at every frame of the next ten seconds, and on to the next pass of what its first
// striking frame waits for when that comes later (the shot alone: does it strike?), then,
// for each frame whose shot strikes, whether taps after it can still win: later taps found anew
// from there (a tap often sets the phase of what follows, so a later tap kept at its old frame
// would make every window look one frame wide). A frame starts from the later taps that won
// after the frame before it, as they are or a frame later, and searches only when neither
// wins. The runs of winning frames are the tap's windows; the middle of the widest is
// committed and the next tap is measured from there.
#include <vector>

#include "solver/Sim.h"

namespace solver {

struct SearchBounds {
    unsigned long lastTapFrame = 7200; // no tap later than this frame
    double seconds = 120;              // wall time of the whole search
    unsigned long window = 600;        // frames after a decision in which its tap is looked for (ten
                                       // seconds)
    unsigned long passReach = 1800;    // windowed: frames after a decision's first striking frame in
                                       // which the next pass of what it waits for is looked for; the
                                       // decision's look ahead reaches on to that pass (thirty seconds)
    unsigned long settle = 600;        // frames a shot may fly before it counts as lost
    unsigned long finale = 3600;       // frames a finale may play, once all is struck, before the
                                       // level reports its completion
    int triesPerDecision = 6;          // striking taps tried at one decision before giving it up
    unsigned long spread = 8;          // frames skipped after a striking tap that led nowhere:
                                       // its neighbours strike the same way
    int sideBySide = 6;                // windowed: frames tried at once, each in its own branch
    unsigned long longestWindow = 120; // windowed: a window is followed this far and no further: a
                                       // tap two seconds wide is as fair as any wider one
};

// Frames first to last, both winning.
struct TapWindow {
    unsigned long first = 0, last = 0;
    unsigned long width() const { return last - first + 1; }
};

struct SearchResult {
    enum class Kind { Solved, NoSolution, OutOfTime };
    Kind kind = Kind::NoSolution;
    std::vector<unsigned long> taps; // frames of the downs; each up comes one frame later
    unsigned long frames = 0;        // the frame after the one in which the level was completed
    long branches = 0;               // taps tried
    int crashes = 0;                 // branches that died of a signal
    // Windowed search only: the window of each tap, and a frame next to the last tap's window
    // at which that tap, the others kept, was tried and does not win (0: none was tried).
    std::vector<TapWindow> windows;
    unsigned long losingLastTap = 0;
    // The narrowest window of the solution, in frames; 0 without windows.
    unsigned long narrowest() const;
};

// Searches from the sim's current frame; the sim's watch must have been started.
SearchResult searchTaps(Sim& sim, const SearchBounds& bounds);
// The same, measuring each tap's windows and committing the middle of the widest.
SearchResult searchWindowedTaps(Sim& sim, const SearchBounds& bounds);

// The solution as an input script for a headless run (no header).
std::vector<host::InputEvent> solutionScript(const SearchResult& result, float x, float y);

} // namespace solver
