/*
 * Vets addresses before handing them to SDL, and reads or sets the title of one window that the
 * host registers. openURL records each request first, refused ones included, then checks scheme
 * and characters, and only then looks at the opening switch. So a bad address returns false even
 * when opening is turned off. The window pointer is only borrowed: nothing here creates or
 * destroys it.
 */
#include "engine/core/Platform.h"

#include <algorithm>
#include <cctype>

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/CallLog.h"

namespace engine {

namespace {
bool gOpenEnabled = true;

// Only addresses a browser or the store opens; anything else (file:, javascript:, a
// program's own scheme) could make the desktop run something.
bool isAllowedScheme(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 0x7f can be as plain char.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "market")
        return true;
    return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
}

bool hasControlCharacters(const std::string& url) {
    return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}
} // namespace

bool openURL(const std::string& url) {
    CallLog::instance().record("url", "openURL", {url});
    if (!isAllowedScheme(url) || hasControlCharacters(url)) {
        logOnce("openURL: refused " + url);
        return false;
    }
    if (!gOpenEnabled)
        return true;
#if SDL_VERSION_ATLEAST(2, 0, 14)
    if (SDL_OpenURL(url.c_str()) != 0) {
        logOnce("openURL: " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
#else
    logOnce("openURL: this SDL cannot open addresses: " + url);
    return false;
#endif
}

void setOpenURLEnabled(bool enabled) { gOpenEnabled = enabled; }

namespace {
SDL_Window* theWindow = nullptr;
SDL_Window* gameWindow() { return theWindow; }
} // namespace

void setGameWindow(SDL_Window* window) { theWindow = window; }

bool getWindowTitle(std::string& title) {
    SDL_Window* window = gameWindow();
    if (!window) return false;
    title = SDL_GetWindowTitle(window);
    return true;
}

bool setWindowTitle(const std::string& title) {
    SDL_Window* window = gameWindow();
    if (!window) return false;
    SDL_SetWindowTitle(window, title.c_str());
    return true;
}

} // namespace engine
