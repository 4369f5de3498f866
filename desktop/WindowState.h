#pragma once
// The window as the player left it: its size (in window points, the size it had when last
// not fullscreen) and whether it was fullscreen, kept in window.json in the data folder so
// the next run opens the same way. --size and --fullscreen override it for one run.
#include <optional>
#include <string>

#include "desktop/Options.h"

namespace desktop {

struct WindowState {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool operator==(const WindowState&) const = default;
};

// The state kept in dataDir; nothing when there is none or it cannot be read (a broken file
// is only ignored: the next save replaces it).
std::optional<WindowState> loadWindowState(const std::string& dataDir);
// Writes the state atomically; false with error saying why.
bool saveWindowState(const std::string& dataDir, const WindowState& state, std::string& error);
// What this run opens with: the flags first, then what was kept, then the defaults.
WindowState startWindowState(const Options& options, const std::optional<WindowState>& kept);

} // namespace desktop
