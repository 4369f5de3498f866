#include "desktop/WindowRun.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

#include <SDL.h>

#include "host/FrameClock.h"
#include "desktop/FrontRequests.h"
#include "desktop/Fullscreen.h"
#include "host/Host.h"
#include "desktop/InputRecorder.h"
#include "host/InputScript.h"
#include "host/ScreenShape.h"
#include "desktop/ScreenSaver.h"
#include "host/WindowInput.h"
#include "engine/core/TextEntry.h"
#include "desktop/WindowState.h"
#include "engine/base/Log.h"
#include "engine/core/AheadLoader.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/AudioEngine.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/Platform.h"
#include "engine/core/KeyValueStore.h"
#include "engine/render/SdlBackend.h"
#include "game/GameEntry.h"

namespace desktop {

namespace {

// Tells the input where the picture sits in the window now.
void updateFit(host::WindowInput& input, SDL_Window* window, const engine::SdlBackend& backend) {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(backend.sdlRenderer(), &pw, &ph);
    SDL_GetWindowSize(window, &ww, &wh);
    const float perPoint = ww > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
    input.setFit(backend.currentFit(), pw, ph, perPoint);
}

// SDL falls back to its offscreen or dummy driver when there is no X or Wayland: a window
// there shows nothing to anyone, unless SDL_VIDEODRIVER asked for just that.
bool onRealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)) return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && SDL_strcasestr(asked, driver);
}

// SDL's own drivers for no display: a dialog there would show nothing to anyone.
bool onStandInDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// A second start on a data folder another copy holds: that copy's window is asked to come to
// the front, which is what a player clicking the menu entry again wants. A copy that cannot
// (headless, or an older build) is named in one line; started from a desktop, where nobody
// reads the terminal, in a dialog too. Returns the exit status.
int secondStart(const std::string& dataDir) {
    std::string why;
    if (askToComeToFront(dataDir, why)) {
        engine::log("vellora: the game is already running on " + engine::shownPath(dataDir) +
                    "; its window is brought to the front");
        return 0;
    }
    engine::log("vellora: another copy of the game is running on " + engine::shownPath(dataDir) + "; close it first");
    engine::logInfo("vellora: it could not be brought to the front: " + why);
    if (!isatty(STDERR_FILENO) && !onStandInDriver()) {
        const std::string text = "Another copy of Vellora is running with the data folder " + dataDir +
                                 ", and it has no window that can be brought to the front.\n\nClose it first.";
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Vellora", text.c_str(), nullptr) != 0)
            engine::logInfo(std::string("vellora: no dialog either: ") + SDL_GetError());
    }
    return 1;
}

// Called on the thread that hears a second start: an event wakes the window's loop, asleep
// or not, to bring the window up at once.
Uint32 gFrontEvent = static_cast<Uint32>(-1);
void wakeForFront() {
    if (gFrontEvent == static_cast<Uint32>(-1)) return;
    SDL_Event e{};
    e.type = gFrontEvent;
    SDL_PushEvent(&e);
}

void bringToFront(SDL_Window* window) {
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    engine::logInfo("window: brought to the front at a second start's request");
}

// A script watched in the window: its events at their frames, then the player's turn.
class Watch {
public:
    Watch(std::vector<host::InputEvent> script, host::Host& host) : script_(std::move(script)), host_(host) {}
    bool active() const { return next_ < script_.size(); }
    // The frame of the script's next event (only while active).
    unsigned long nextFrame() const { return script_[next_].frame; }
    // The script's events of this frame; each one also goes to record.
    template <class Record>
    void dispatch(unsigned long frame, Record&& record) {
        for (; next_ < script_.size() && script_[next_].frame == frame; ++next_) {
            const host::InputEvent& e = script_[next_];
            if (e.kind == host::InputEvent::Kind::KeyTapDown) tapHeld_ = true;
            if (e.kind == host::InputEvent::Kind::KeyTapUp) tapHeld_ = false;
            record(e);
        }
        if (!active()) handOver(frame, record);
    }
    // Escape: the rest of the script is dropped.
    template <class Record>
    void stop(unsigned long frame, Record&& record) {
        if (next_ >= script_.size()) return;
        next_ = script_.size();
        handOver(frame, record);
    }

private:
    // Nothing the script held stays held once the player has the game.
    template <class Record>
    void handOver(unsigned long frame, Record&& record) {
        if (handedOver_) return;
        handedOver_ = true;
        auto send = [&](host::InputEvent::Kind kind) {
            host::InputEvent e;
            e.frame = frame;
            e.kind = kind;
            record(e);
        };
        if (tapHeld_) send(host::InputEvent::Kind::KeyTapUp);
        if (engine::Director::getInstance()->getEventDispatcher()->isTouchDown(0)) send(host::InputEvent::Kind::Cancel);
        if (host_.inBackground()) send(host::InputEvent::Kind::Foreground);
    }

    std::vector<host::InputEvent> script_;
    host::Host& host_;
    size_t next_ = 0;
    bool tapHeld_ = false, handedOver_ = false;
};
} // namespace

int runWindow(const host::Options& given) {
    // The script is checked whole before the window opens, so a typo costs no window.
    std::vector<host::InputEvent> script;
    if (!given.inputFile.empty()) {
        std::string error;
        if (!host::loadInputScript(given.inputFile, script, error)) {
            std::fprintf(stderr, "vellora: %s\n", error.c_str());
            return 2;
        }
    }
    // The recording's file is made before the window too: a path that cannot take it (a pipe,
    // a device, a folder that cannot be written) costs no play.
    InputRecorder recorder;
    if (std::string why; !given.recordFile.empty() && !recorder.create(given.recordFile, why)) {
        std::fprintf(stderr, "vellora: --record: %s %s; give the path of a file to write\n",
                     engine::shownPath(given.recordFile).c_str(), why.c_str());
        return 2;
    }
    const std::string dataDir = given.dataDir.empty() ? engine::KeyValueStore::defaultDataDir() : given.dataDir;
    std::string windowStateWhy, windowStateUnreadable;
    const WindowState start =
        startWindowState(given, loadWindowState(dataDir, &windowStateWhy, &windowStateUnreadable));

    // Touches and the mouse are told apart here; SDL must not fake one from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    // SDL keeps the screen saver away for as long as it runs; the game allows it outside play
    // (ScreenSaver), from the start.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    constexpr const char* kNoDisplay = "vellora: no display (no X or Wayland server here); --headless runs without one\n";
    if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplay, stderr); // before SDL, whose probing would say more
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vellora: cannot start SDL: %s (is there a display? --headless runs without one)\n",
                     SDL_GetError());
        return 1;
    }
    if (!onRealDisplay()) {
        std::fputs(kNoDisplay, stderr);
        SDL_Quit();
        return 1;
    }
    // The data folder's lock before any window: a second copy refuses without showing
    // itself, taking the focus or pausing the first.
    host::Options options = given;
    host::Host host(options);
    host.sayTakenFolderMyself();
    if (host.lockDataDir() != host::Host::Launch::Ok) {
        const int status = host.folderTaken() ? secondStart(dataDir) : 1;
        SDL_Quit();
        return status;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine::logInfo(std::string("gamepads: not available (") + SDL_GetError() + "); play with the keyboard or the mouse");
    SDL_Window* window = SDL_CreateWindow("Vellora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.width,
                                          start.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "vellora: cannot open a window: %s (--headless runs without one)\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    // The game's size is read once, as a phone's screen is, in the display's own pixels (more
    // than the window's points on a HiDPI screen); resizing only scales the picture, and the
    // next start lays out at the size the window was left. A start in fullscreen lays out at
    // the screen's own size in the same way, not at the windowed size scaled up.
    SDL_GetWindowSizeInPixels(window, &options.width, &options.height);
    if (start.fullscreen && !given.sizeGiven) {
        SDL_DisplayMode screen{};
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &screen) == 0 && screen.w > 0 && screen.h > 0) {
            options.width = screen.w;
            options.height = screen.h;
        }
    }
    if (options.width <= 0 || options.height <= 0) {
        options.width = start.width;
        options.height = start.height;
    }
    // A window of a shape the levels are not made for shows them at the nearest that is
    // proven, between bars, as a resized window shows its picture.
    const host::ScreenShape shape = host::screenShapeFor(options.width, options.height);
    engine::logInfo(shape.describe());
    options.width = shape.width;
    options.height = shape.height;
    options.framed = true;
    engine::logInfo("window: laid out at " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                    (start.fullscreen ? " (fullscreen)" : ""));
    auto backend = engine::SdlBackend::createForWindow(window, options.width, options.height);
    if (!backend) {
        std::fprintf(stderr, "vellora: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    engine::logInfo("window: " + backend->description());
    Fullscreen fullscreen(window);
    if (start.fullscreen) fullscreen.set(true);
    auto* director = engine::Director::getInstance();
    director->setRenderBackend(backend.get());
    engine::setGameWindow(window); // the game's short messages go to its title
    engine::AudioEngine::getInstance()->openDevice(); // silent when there is none

    if (recorder.isOpen()) recorder.start(options, dataDir);

    // A window has time to spare between its frames: pictures and sounds the game asks for
    // ahead of their use are decoded on helper threads meanwhile.
    engine::setLoadingAhead(true);
    // Nobody dumps a window's service calls: kept, they would grow for the whole play.
    engine::CallLog::instance().setEnabled(false);
    int status = 0;
    unsigned long frame = 0; // counted in the background too, as a headless run counts
    FrontRequests front;
    ScreenSaver screenSaver;
    if (auto launched = host.launch(); launched != host::Host::Launch::Ok) {
        status = host::Host::exitStatus(launched);
    } else {
        if (!windowStateUnreadable.empty())
            engine::log("window: " + windowStateUnreadable + "; opening at the default size, and this run does not keep "
                        "the window's size");
        else if (host.saving()) {
            if (!windowStateWhy.empty()) setWindowStateAside(dataDir, windowStateWhy);
            removeTornWindowState(dataDir);
        }
        if (host.saving()) {
            gFrontEvent = SDL_RegisterEvents(1);
            if (std::string why; !front.listen(dataDir, wakeForFront, why))
                engine::logInfo("window: a second start cannot bring this window to the front (" + why + ")");
        }
        host::WindowInput input(options.width, options.height);
        // Typed text only while a field asks for it: SDL starts with it on, and an input
        // method would otherwise hold keys back from the game.
        SDL_StopTextInput();
        engine::TextEntry::get().setHooks({[](const std::string&, size_t) { SDL_StartTextInput(); },
                                           [] { SDL_StopTextInput(); }});
        Watch watch(std::move(script), host);
        input.setWatching(watch.active());
        auto play = [&](const host::InputEvent& e, int finger = 0) {
            host::InputEvent at = e;
            at.frame = frame;
            if (finger == 0) recorder.add(at);
            host.dispatch(at, finger);
        };
        std::vector<host::Pending> pending;
        host::FrameClock clock;
        Uint64 last = SDL_GetPerformanceCounter();
        const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
        auto seconds = [&](Uint64 from, Uint64 to) { return host::FrameClock::secondsBetween(from, to, ticksPerSecond); };
        bool open = true;
        unsigned long shown = 0; // frames drawn and presented, for --verbose
        unsigned long notShown = 0; // frames stepped without a picture while the window was seen
        const Uint64 started = last;
        Uint64 turnStarted = last;
        double lastTurn = 0; // the seconds the turn before took, without its sleep
        // --frames: the window closes by itself after that many frames, the last one shown.
        const unsigned long lastFrame = options.framesGiven ? options.frames : std::numeric_limits<unsigned long>::max();
        while (open && !director->hasEnded() && frame < lastFrame) {
            turnStarted = SDL_GetPerformanceCounter();
            updateFit(input, window, *backend);
            open = input.poll(pending);
            if (front.take()) {
                bringToFront(window);
                front.answered();
            }
            // Exposed or resized, the window has lost its picture: the next one is drawn whole.
            const bool redraw = input.takeRedraw();
            if (redraw) backend->invalidate();
            // Hidden or minimised, nothing drawn would show.
            const bool unseen = (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
            screenSaver.update(game::isLevelInPlay(), !unseen && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0);
            if (input.takeFullscreenToggle()) fullscreen.toggle();
            if (input.takeStopWatching()) watch.stop(frame, play);
            input.setWatching(watch.active());
            const Uint64 now = SDL_GetPerformanceCounter();
            const bool idle = !director->isAnimating();
            int steps = clock.advance(seconds(last, now), idle);
            last = now;
            const unsigned long shownBefore = shown;
            const unsigned long firstStep = frame;
            for (int s = 0; s < steps && !director->hasEnded() && frame < lastFrame; ++s, ++frame) {
                const bool newest = s == steps - 1 || frame + 1 == lastFrame;
                const bool drawn = newest && !unseen;
                // Input reaches the game at the start of a frame, before its updates; what
                // the window got this turn, in the newest frame (after a long sleep in the
                // background, the frames slept through are counted first).
                if (watch.active()) watch.dispatch(frame, play);
                input.setWatching(watch.active());
                if (newest) {
                    for (auto& p : pending) play(p.event, p.finger);
                    pending.clear();
                }
                if (director->isAnimating()) {
                    director->mainLoop(drawn);
                    shown += drawn;
                    if (!drawn && !unseen) ++notShown;
                } else
                    director->countIdleFrame();
                host.afterFrame();
            }
            if (engine::logVerbose() && frame - firstStep > 1 && !unseen && !idle)
                engine::logInfo("window: frames " + std::to_string(firstStep) + " to " + std::to_string(frame - 2) +
                                " not shown at " + std::to_string(seconds(started, now)) + " s (the turn before took " +
                                std::to_string(lastTurn * 1000.0) + " ms)");
            // The first picture is on the screen: the game's clock starts from it.
            if (shownBefore == 0 && shown > 0) {
                clock.restart();
                last = SDL_GetPerformanceCounter();
            }
            lastTurn = seconds(turnStarted, SDL_GetPerformanceCounter());
            if (!director->isAnimating()) {
                // The clock stands still in the background, but a window still on the screen
                // shows the game as it stopped, also after a resize.
                if (redraw) {
                    director->visitScene();
                    backend->draw(director->getRenderer(), engine::Color3B::BLACK);
                    backend->present();
                }
                // Nothing to step: asleep until the window hears something, the script's
                // next event is due or the run's last frame is (at most a second, so that
                // the frames slept through stay counted as they pass); input that came
                // before its frame was due is played in that frame.
                double wake = pending.empty() ? 1.0 : clock.untilNext(); // what came waits for its frame
                auto dueIn = [&](unsigned long at) { // frame is the next one to step
                    return (at > frame ? static_cast<double>(at - frame) * host::FrameClock::kStep : 0.0) + clock.untilNext();
                };
                if (watch.active()) wake = std::min(wake, dueIn(watch.nextFrame()));
                if (options.framesGiven) wake = std::min(wake, dueIn(lastFrame - 1));
                SDL_WaitEventTimeout(nullptr, static_cast<int>(std::clamp(wake, 0.0, 1.0) * 1000.0) + 1);
            } else if (steps == 0) {
                // Asleep until the next frame is due, not waking every millisecond to ask.
                SDL_Delay(static_cast<Uint32>(std::max(1.0, clock.untilNext() * 1000.0 - 1.0)));
            }
        }
        const double ran = static_cast<double>(SDL_GetPerformanceCounter() - started) / ticksPerSecond;
        engine::logInfo("window: " + std::to_string(shown) + " frames shown in " + std::to_string(ran) + " s (" +
                        std::to_string(ran > 0 ? static_cast<double>(shown) / ran : 0.0) + " a second), " +
                        std::to_string(notShown) + " not shown while the window was seen");
    }

    front.stop();
    // Closing the window saves everything: the window's size and fullscreen state are kept
    // for the next run, then the store is flushed; all while the data folder is this copy's.
    // A window.json that could not be read is the player's still: it is not written over.
    if (host.saving() && windowStateUnreadable.empty()) {
        WindowState left;
        fullscreen.windowedSize(left.width, left.height);
        left.fullscreen = fullscreen.isOn();
        if (std::string error; left.width > 0 && left.height > 0 && !saveWindowState(dataDir, left, error))
            engine::log("window: cannot keep the window's size in " + engine::shownPath(dataDir) + " (" + error + ")");
    }
    if (std::string lost = host.shutdown(); !lost.empty()) {
        engine::log("vellora: not saved: " + lost);
        status = status == 0 ? 1 : status;
    }
    recorder.finish(frame);
    // A play asked to be recorded and not recorded has not done what it was asked.
    if (!recorder.failure().empty()) status = status == 0 ? 1 : status;
    engine::AudioEngine::getInstance()->closeDevice();
    director->setRenderBackend(nullptr);
    backend.reset();
    engine::setGameWindow(nullptr);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

} // namespace desktop
