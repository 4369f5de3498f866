#include "desktop/WindowRun.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <SDL.h>

#include "desktop/Host.h"
#include "desktop/InputRecorder.h"
#include "engine/core/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Platform.h"
#include "engine/core/KeyValueStore.h"
#include "engine/render/SdlBackend.h"

namespace desktop {

namespace {
constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxCatchUp = 5; // a longer stall is dropped, not replayed in a burst

struct Pending {
    InputEvent event;
    int finger = 0;
};

// Turns SDL events into the game's input, in game frames.
class WindowInput {
public:
    WindowInput(SDL_Window* window, int width, int height) : window_(window), width_(width), height_(height) {}

    // False when the window was closed.
    bool poll(std::vector<Pending>& out);
    // True once after the window was uncovered or resized: its picture must be drawn again.
    bool takeRedraw() { return std::exchange(redraw_, false); }

private:
    void add(std::vector<Pending>& out, InputEvent::Kind kind, int finger, float x = 0, float y = 0, float force = 0,
             float maxForce = 0) {
        InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.force = force;
        e.maxForce = maxForce;
        out.push_back({e, finger});
    }
    int fingerFor(SDL_FingerID id, bool create);
    bool insidePicture(float x, float y) const; // in game pixels
    void toBackground(std::vector<Pending>& out);
    void toForeground(std::vector<Pending>& out);

    SDL_Window* window_;
    int width_, height_; // the game's size in pixels
    bool mouseDown_ = false;
    bool background_ = false;
    bool redraw_ = false;
    std::map<SDL_FingerID, int> fingers_;
};

bool WindowInput::insidePicture(float x, float y) const {
    return x >= 0 && y >= 0 && x < static_cast<float>(width_) && y < static_cast<float>(height_);
}

int WindowInput::fingerFor(SDL_FingerID id, bool create) {
    if (auto it = fingers_.find(id); it != fingers_.end())
        return it->second;
    if (!create)
        return -1;
    // The smallest id no finger (and not the mouse) holds.
    for (int n = 0;; ++n) {
        bool taken = (n == 0 && mouseDown_) ||
                     std::any_of(fingers_.begin(), fingers_.end(), [n](const auto& f) { return f.second == n; });
        if (!taken) {
            fingers_[id] = n;
            return n;
        }
    }
}

void WindowInput::toBackground(std::vector<Pending>& out) {
    if (background_)
        return;
    // A finger cannot stay down on a game that is not in front.
    if (mouseDown_ || !fingers_.empty())
        add(out, InputEvent::Kind::Cancel, 0);
    mouseDown_ = false;
    fingers_.clear();
    background_ = true;
    add(out, InputEvent::Kind::Background, 0);
}

void WindowInput::toForeground(std::vector<Pending>& out) {
    if (!background_)
        return;
    background_ = false;
    add(out, InputEvent::Kind::Foreground, 0);
}

bool WindowInput::poll(std::vector<Pending>& out) {
    using Kind = InputEvent::Kind;
    SDL_Event ev;
    bool open = true;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST: toBackground(out); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED: toForeground(out); break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // With a logical size set, SDL hands mouse positions in game pixels already.
            // The mouse is finger 0 unless a touch-screen finger holds that id.
            // A press on the black bars is no touch: a phone's screen has no such place.
            if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID && !mouseDown_ &&
                insidePicture(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)) &&
                std::none_of(fingers_.begin(), fingers_.end(), [](const auto& f) { return f.second == 0; })) {
                mouseDown_ = true;
                add(out, Kind::Down, 0, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_ && ev.motion.which != SDL_TOUCH_MOUSEID)
                add(out, Kind::Move, 0, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (mouseDown_ && ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
                mouseDown_ = false;
                add(out, Kind::Up, 0, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (ev.type == SDL_FINGERDOWN && !insidePicture(ev.tfinger.x * static_cast<float>(width_),
                                                            ev.tfinger.y * static_cast<float>(height_)))
                break; // on the black bars
            int finger = fingerFor(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
            if (finger < 0)
                break;
            // With a logical size set, SDL gives finger positions as fractions of the game's
            // picture (black bars excluded), not of the window.
            float x = ev.tfinger.x * static_cast<float>(width_);
            float y = ev.tfinger.y * static_cast<float>(height_);
            Kind kind = ev.type == SDL_FINGERDOWN ? Kind::Down : ev.type == SDL_FINGERUP ? Kind::Up : Kind::Move;
            if (kind == Kind::Up) {
                fingers_.erase(ev.tfinger.fingerId);
                add(out, kind, finger, x, y);
            } else {
                add(out, kind, finger, x, y, ev.tfinger.pressure, 1.0f);
            }
            break;
        }
        case SDL_KEYDOWN:
            if (ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) {
                bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            break;
        case SDL_KEYUP:
            // The game hears keys on release, as a phone's back key is heard.
            switch (ev.key.keysym.sym) {
            case SDLK_ESCAPE:
            case SDLK_BACKSPACE:
            case SDLK_AC_BACK: add(out, Kind::KeyBack, 0); break;
            case SDLK_F1:
            case SDLK_MENU: add(out, Kind::KeyMenu, 0); break;
            default: break;
            }
            break;
        default: break;
        }
    }
    return open;
}
} // namespace

int runWindow(const Options& options) {
    // Touches and the mouse are told apart here; SDL must not fake one from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vellora: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window = SDL_CreateWindow("Vellora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                          options.height, flags);
    if (!window) {
        std::fprintf(stderr, "vellora: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    // The game's size is read once, as a phone's screen is; resizing only scales the picture.
    auto backend = engine::SdlBackend::createForWindow(window, options.width, options.height);
    if (!backend) {
        std::fprintf(stderr, "vellora: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    auto* director = engine::Director::getInstance();
    director->setRenderBackend(backend.get());
    engine::setGameWindow(window); // the game's short messages go to its title
    engine::AudioEngine::getInstance()->openDevice(); // silent when there is none

    InputRecorder recorder;
    if (!options.recordFile.empty() &&
        !recorder.open(options, options.dataDir.empty() ? engine::KeyValueStore::defaultDataDir() : options.dataDir))
        std::fprintf(stderr, "vellora: cannot write %s; the play is not recorded\n", options.recordFile.c_str());

    Host host(options);
    int status = 0;
    unsigned long frame = 0; // counted in the background too, as a headless run counts
    if (auto launched = host.launch(); launched != Host::Launch::Ok) {
        status = Host::exitStatus(launched);
    } else {
        WindowInput input(window, options.width, options.height);
        std::vector<Pending> pending;
        double banked = 0;
        Uint64 last = SDL_GetPerformanceCounter();
        const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
        bool open = true;
        while (open && !director->hasEnded()) {
            open = input.poll(pending);
            Uint64 now = SDL_GetPerformanceCounter();
            banked = std::min(banked + static_cast<double>(now - last) / ticksPerSecond, kMaxCatchUp * kStep);
            last = now;
            int steps = static_cast<int>(banked / kStep);
            banked -= steps * kStep;
            for (int s = 0; s < steps && !director->hasEnded(); ++s, ++frame) {
                // Input reaches the game at the start of a frame, before its updates.
                for (auto& p : pending) {
                    p.event.frame = frame;
                    if (p.finger == 0)
                        recorder.add(p.event);
                    host.dispatch(p.event, p.finger);
                }
                pending.clear();
                if (director->isAnimating())
                    director->mainLoop(s == steps - 1);
                else
                    director->countIdleFrame();
            }
            bool redraw = input.takeRedraw();
            if (!director->isAnimating()) {
                // The clock stands still in the background, but a window still on the screen
                // shows the game as it stopped, also after a resize.
                if (redraw) {
                    director->visitScene();
                    backend->draw(director->getRenderer(), engine::Color3B::BLACK);
                    backend->present();
                }
                SDL_WaitEventTimeout(nullptr, 10); // nothing to step: do not spin
            } else if (steps == 0) {
                SDL_Delay(1);
            }
        }
    }

    // Closing the window saves everything: the store is flushed before the process goes.
    host.shutdown();
    recorder.finish(frame);
    engine::AudioEngine::getInstance()->closeDevice();
    director->setRenderBackend(nullptr);
    backend.reset();
    engine::setGameWindow(nullptr);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

} // namespace desktop
