#pragma once
// The game's music and effects, each made from a fixed recipe and seed.
#include <optional>
#include <string>
#include <vector>

#include "tools/soundsynth/Dsp.h"

namespace synth {

struct Sound {
    Track track;
    bool mono;
};

// The names soundsynth knows, in the order the build lists them.
const std::vector<std::string>& soundNames();
// The sound of that name, or nothing for an unknown name.
std::optional<Sound> makeSound(const std::string& name);

} // namespace synth
