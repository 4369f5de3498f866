#pragma once
// A window on the desktop: the mouse is finger 0, touch-screen fingers keep their ids,
// Escape and Backspace are the back key, F1 the menu key, F11 toggles fullscreen.
#include "host/Options.h"

namespace desktop {

// Returns the exit status: 0 closed normally, 1 the window or the game could not start.
int runWindow(const host::Options& options);

} // namespace desktop
