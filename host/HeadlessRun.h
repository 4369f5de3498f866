#pragma once
// --headless: no window and no sound device; frames run back to back.
#include "host/Options.h"

namespace host {

// Returns the exit status: 0 done, 1 the run failed, 2 a bad input script.
int runHeadless(const Options& options);

} // namespace host
