#pragma once
// Which frames of a stretch a tap is worth trying at. Most taps miss everything, and a trial
// costs a branch; a look ahead without any tap says where every target goes, so a frame whose
// drops fly nowhere near any target in the time their flight takes is known to strike nothing,
// and the search tries only taps that strike. Only frames of a standard level, whose players
// fly straight, are ruled out; the rest are tried.
#include <string>

#include "solver/Sim.h"

namespace solver {

// From the sim's current frame to `last`, one letter a frame: '1' a tap there may strike,
// '0' it misses. Plays the sim on: call it in a branch.
std::string worthTrying(Sim& sim, unsigned long last);

// The next pass of what a tap at frame `at` waits for: the first frame after it at which the
// targets stand where they stood at `at` again (having been elsewhere in between), so that a
// target on a long circuit comes round to a shot once more; where the targets stand still,
// the next frame at which the drops a tap would launch stand and face as they did. Looked for
// up to `until`; 0 when there is none by then, or the level is not one this filter vouches
// for. Plays the sim on: call it in a branch.
unsigned long nextPass(Sim& sim, unsigned long at, unsigned long until);

} // namespace solver
