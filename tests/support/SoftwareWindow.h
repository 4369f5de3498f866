#pragma once
// A hidden window drawn by SDL's software renderer on SDL's dummy video driver: a window's
// drawing paths without a display. Everything it set is put back when it goes, whatever the
// test asserted on the way.
#include <SDL.h>

#include <cstdlib>

namespace test_support {

class SoftwareWindow {
public:
    SoftwareWindow(int width, int height) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        video_ = true;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        window_ = SDL_CreateWindow("Vellora", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    }
    ~SoftwareWindow() {
        if (window_) SDL_DestroyWindow(window_);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_VIDEODRIVER");
    }
    SoftwareWindow(const SoftwareWindow&) = delete;
    SoftwareWindow& operator=(const SoftwareWindow&) = delete;
    // Null, with SDL_GetError saying why, when there is none.
    SDL_Window* get() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    bool video_ = false;
};

} // namespace test_support
