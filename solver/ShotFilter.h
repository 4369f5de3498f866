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

} // namespace solver
