#pragma once
// vellora --solve INDEX|all: searches taps that complete each level headless, prints one line
// per level and writes each solution as an input script.
#include "host/Options.h"

namespace solver {

// Exit status: 0 when every level asked for was solved, 1 when one was not.
int runSolve(const host::Options& options);

} // namespace solver
