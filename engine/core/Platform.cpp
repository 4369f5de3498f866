#include "engine/core/Platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>

#include <SDL.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#define VELLORA_XDG_OPEN 1
extern char** environ;
#endif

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

#ifdef VELLORA_XDG_OPEN
// The desktop's own opener, xdg-open, with the address as its one argument (no shell). What
// it and the browser it starts print goes nowhere: it is theirs, not the game's, and used to
// land in the game's standard error. A thread of its own waits for it, so that no finished
// opener lingers.
bool openWithDesktop(const std::string& url, std::string& why) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        why = std::string("cannot start xdg-open: ") + std::strerror(rc);
        return false;
    }
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}
#endif
} // namespace

bool openURL(const std::string& url) {
    CallLog::instance().record("url", "openURL", {url});
    if (!isAllowedScheme(url) || hasControlCharacters(url)) {
        logOnce("openURL: refused " + url);
        return false;
    }
    if (!gOpenEnabled)
        return true;
#if defined(VELLORA_XDG_OPEN)
    if (std::string why; !openWithDesktop(url, why)) {
        logOnce("openURL: " + url + ": " + why);
        return false;
    }
    return true;
#elif SDL_VERSION_ATLEAST(2, 0, 14)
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
