/*
 * Reduces two flags to one block-or-allow choice, passed to SDL and logged only when it changes.
 */
#include "desktop/ScreenSaver.h"

#include <string>

#include <SDL.h>

#include "engine/base/Log.h"

namespace desktop {

void ScreenSaver::update(bool levelInPlay, bool windowFocused) {
    const int block = levelInPlay && windowFocused ? 1 : 0;
    // blocked_ starts at -1, equal to neither 0 nor 1, so the first call always gets past this.
    if (block == blocked_) return;
    blocked_ = block;
    if (block)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    // With neither a level nor focus, the missing level is the reason given.
    const char* why = block ? "a level is played in the focused window"
                            : levelInPlay ? "the window is not in front" : "no level is being played";
    engine::logInfo(std::string("window: the screen saver is ") + (SDL_IsScreenSaverEnabled() ? "allowed" : "blocked") +
                    " (" + why + ")");
}

} // namespace desktop
