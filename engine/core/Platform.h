#pragma once
// Small calls to the machine: opening a URL (on Linux through xdg-open, elsewhere through
// SDL's own call; never a shell), and the window's title.
#include <string>

struct SDL_Window;

namespace engine {

// Noted in the CallLog as service "url"; opens only http, https and market addresses.
bool openURL(const std::string& url);
// Turns actual opening off (headless runs and tests only note the call).
void setOpenURLEnabled(bool enabled);

// The host tells which window is the game's (null when it goes or in headless runs).
void setGameWindow(SDL_Window* window);
// The title of the game's window; false (and nothing changed) when there is no window.
bool getWindowTitle(std::string& title);
bool setWindowTitle(const std::string& title);

} // namespace engine
