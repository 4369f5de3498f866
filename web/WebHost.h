#pragma once
// The browser's host. The page calls frame() from its animation callback, and the game steps
// in whole 1/60 s frames of real time, as the desktop window does. The launch (store,
// services, the game) is the desktop's; only the window, the loop and the pointer differ:
// keys and the page's focus come through SDL's events and the desktop's mapping, the mouse
// and touches from the page's own listeners, with the pressure the browser reports. The data
// folder lives in the page's file system; the page copies it into the browser's storage when
// dataWrites() grows, and holds the browser's lock on it before the game starts.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "host/Host.h"
#include "host/Options.h"
#include "host/WindowInput.h"
#include "engine/render/SdlBackend.h"

namespace web {

// A pointer event from the page, at a position in the canvas's pixels.
enum class PointerKind { Down = 0, Move = 1, Up = 2, Cancel = 3 };
constexpr int kMouse = -1; // the mouse's id; touches keep the page's own ids

class WebHost {
public:
    WebHost() = default;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;
    ~WebHost();

    // options.width x options.height is the game's picture, read once. False when the game
    // cannot start (said on stderr, which the page shows).
    bool start(const host::Options& options);
    // One animation frame of the browser at now (seconds): the game frames that are due.
    void frame(double now);
    // force and maxForce as the game takes them: maxForce 0 where the screen senses no
    // pressure (time then slows by holding).
    void pointer(PointerKind kind, int id, float x, float y, float force, float maxForce);
    // Plays an input script from here on: each event at its frame of the run (as --input
    // plays one), those already past dropped. False, with error saying why, when it does not
    // parse.
    bool play(const std::string& script, std::string& error);
    // The page went out of sight (another tab, a phone's screen off) or came back.
    void visibility(bool visible);
    // The game's state with the fields of the headless run's dump: {"frame":..,"game":{..}}, and
    // "picture": the game's size in pixels and where it sits in the canvas.
    std::string stateJson() const;
    bool ended() const;
    // Flushes the store and lets the game go (the game ended by itself).
    void stop();

private:
    int fingerFor(int id, bool create);
    void queue(host::InputEvent::Kind kind, int finger, float x = 0, float y = 0, float force = 0,
               float maxForce = 0);

    host::Options options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::SdlBackend> backend_;
    std::unique_ptr<host::WindowInput> keys_;
    std::unique_ptr<host::Host> host_;
    std::vector<host::Pending> pending_;
    std::vector<host::InputEvent> script_;
    size_t scriptNext_ = 0;
    std::vector<std::pair<int, int>> fingers_; // the page's id, the game's finger
    double last_ = -1, banked_ = 0;
    bool stopped_ = false;
};

} // namespace web
