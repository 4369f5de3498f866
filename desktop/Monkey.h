#pragma once
// --monkey N: N pseudo-random input events (taps, holds, drags, a second finger, the back and
// menu keys, background and foreground) on whatever screens the game reaches, headless. After
// every frame it checks what protects a player's progress: "completed" never goes down, what
// the game wrote is on disk and reads back the same, and the file on disk always parses and
// deciphers. The first broken rule stops the run (exit 1) with the seed and frame to replay it.
//
// Without --data-dir the run plays half its events in a fresh folder and half in one that
// starts with progress, both temporary. When the game ends itself (the back key on the main
// menu) it is started again on the same folder, as a player would, and the run goes on.
//
// For the kill test every launch prints what it finds on disk ("monkey: launch L in DIR:
// completed=N"), and each save says "monkey: saving completed=N" before it starts and
// "monkey: saved completed=N" once the file holds it.
#include "host/Options.h"

namespace desktop {

// argv: the command line, to start the game again in the same process.
int runMonkey(const host::Options& options, char** argv);

} // namespace desktop
