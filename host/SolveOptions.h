#pragma once
// --solve and its companions: which levels the solver plays, where its solutions go, and how
// far it may search.
#include <string>

namespace host {

struct Options;

struct SolveOptions {
    std::string target;          // "" = no solving; "all", a play index, or a test level "test:NAME"
    std::string outDir;          // solutions are written there as NNN.txt; "" = not written
    double seconds = 120;        // wall time one level may take
    unsigned long frames = 7200; // no tap later than this frame of the level (two minutes: a tap
                                 // may wait ten seconds for its widest window)
    unsigned jobs = 0;           // levels solved side by side; 0 = one per core
    int pace = 100;              // percent of the game's speed the levels are played at
    bool requested = false;      // any of the flags was given
    bool active() const { return !target.empty(); }
};

// True for --solve, --solve-out, --solve-seconds, --solve-frames, --pace and -j.
bool isSolveFlag(const std::string& flag);
// Reads the value of one of those flags; false with error set when it is wrong.
bool parseSolveFlag(const std::string& flag, const std::string& value, SolveOptions& options, std::string& error);
// A solving run plays in folders of its own and writes no pictures: the flags of a plain run
// that would be ignored or would change the play behind the solutions' back are refused.
bool checkSolveOptions(const host::Options& options, std::string& error);

} // namespace host
