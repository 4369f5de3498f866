#pragma once
// The desktop's voice: the speech daemon (speech-dispatcher), as screen readers use it. The
// daemon is reached on a thread of its own, so that a slow or missing daemon never holds a
// frame; without one the game is silent and says so once in the log.
#include <memory>

#include "engine/core/Speech.h"

namespace desktop {

// Reaches the daemon at SPEECHD_ADDRESS when it is set, else at the user's own (starting it
// there, as speech-dispatcher starts for any client, when it is installed but not running).
std::unique_ptr<engine::SpeechOutput> makeSpeechDispatcherVoice();

} // namespace desktop
