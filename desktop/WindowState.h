#pragma once
// The window as the player left it: its size (in window points, the size it had when last
// not fullscreen) and whether it was fullscreen, kept in window.json in the data folder so
// the next run opens the same way. --size and --fullscreen override it for one run.
#include <optional>
#include <string>

#include "host/Options.h"

namespace desktop {

struct WindowState {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool operator==(const WindowState&) const = default;
};

// The state kept in dataDir; nothing when there is none or it cannot be used (a pipe, a
// folder, a file too large, not a window's state, a value twice), whyUnusable then saying
// what is wrong ("" when there is simply none). A file that cannot be opened or read at this
// moment is not unusable: whyUnreadable says why (with the file's name), and the file must
// be neither moved nor written over. Only reads: the file may be another copy's.
std::optional<WindowState> loadWindowState(const std::string& dataDir, std::string* whyUnusable = nullptr,
                                           std::string* whyUnreadable = nullptr);
// Moves an unusable window.json aside, as an unreadable settings file is, and says so. Only
// while this copy holds the data folder.
void setWindowStateAside(const std::string& dataDir, const std::string& why);
// Removes what a save cut short left beside window.json (only while holding the folder).
void removeTornWindowState(const std::string& dataDir);
// Writes the state atomically; false with error saying why.
bool saveWindowState(const std::string& dataDir, const WindowState& state, std::string& error);
// What this run opens with: the flags first, then what was kept, then the defaults.
WindowState startWindowState(const host::Options& options, const std::optional<WindowState>& kept);

} // namespace desktop
