#pragma once
// Turns a window's SDL events into the game's input. The mouse is finger 0 unless a
// touch-screen finger holds it; fingers keep their ids. Space, Return and a gamepad's A are
// one tap key: it goes down with the first of them and up with the last. Escape and
// Backspace (a gamepad's B) are the back key, F1 (Start) the menu key, both heard on
// release; the arrow keys (the pad's d-pad and left stick) move the focus. The first mouse
// move after an arrow is a hover, which hides the focus. F11 asks for fullscreen.
// The player may give each of the three roles a key and a pad button of their choice
// (engine::KeyBindings). Gamepads are opened as they are plugged in. Positions go through the window's letterbox,
// so a press on a black bar is no touch.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <SDL.h>

#include "host/InputScript.h"
#include "engine/render/Letterbox.h"

namespace host {

struct Pending {
    InputEvent event;
    int finger = 0;
};

class WindowInput {
public:
    // width x height: the game's picture in pixels.
    WindowInput(int width, int height) : width_(width), height_(height) {}
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // Where the picture sits in the output (outW x outH pixels) and how many output pixels
    // a window point is (more than one on a HiDPI screen); mouse positions come in points.
    void setFit(const engine::Letterbox& fit, int outW, int outH, float pixelsPerPoint) {
        fit_ = fit;
        outW_ = outW;
        outH_ = outH;
        pixelsPerPoint_ = pixelsPerPoint;
    }
    // While a script plays, the player's input (and the window's focus) is ignored; only
    // Escape counts, which asks for the script to stop.
    void setWatching(bool watching) { watching_ = watching; }

    // Every queued event; false when the window was closed.
    bool poll(std::vector<Pending>& out);
    // One event; false when it asks the program to end.
    bool handle(const SDL_Event& ev, std::vector<Pending>& out);

    // Each true once after it happened.
    bool takeRedraw() { return std::exchange(redraw_, false); }
    bool takeFullscreenToggle() { return std::exchange(fullscreenToggle_, false); }
    bool takeStopWatching() { return std::exchange(stopWatching_, false); }

    size_t openGamepads() const { return pads_.size(); }

private:
    void add(std::vector<Pending>& out, InputEvent::Kind kind, int finger = 0, float x = 0, float y = 0,
             float force = 0, float maxForce = 0);
    int fingerFor(SDL_FingerID id, bool create);
    // A window point (mouse) or a fraction of the output (touch screen) in game pixels.
    engine::Vec2 fromPoint(float x, float y) const;
    engine::Vec2 fromFraction(float fx, float fy) const;
    bool onPicture(float outX, float outY) const { return fit_.insidePicture(outX, outY); }
    void holdTap(std::vector<Pending>& out, long source, bool down);
    void toBackground(std::vector<Pending>& out);
    void toForeground(std::vector<Pending>& out);
    void handleKey(const SDL_KeyboardEvent& key, bool down, std::vector<Pending>& out);
    void typingKey(SDL_Keycode k, bool down, std::vector<Pending>& out);
    void handlePad(const SDL_ControllerButtonEvent& button, bool down, std::vector<Pending>& out);
    void handleStick(const SDL_ControllerAxisEvent& motion, std::vector<Pending>& out);
    void arrow(std::vector<Pending>& out, InputEvent::Kind kind);
    void plugPad(int deviceIndex);
    void unplugPad(SDL_JoystickID id, std::vector<Pending>& out);

    int width_, height_;
    engine::Letterbox fit_ = engine::Letterbox::fit(width_, height_, width_, height_);
    int outW_ = width_, outH_ = height_;
    float pixelsPerPoint_ = 1;
    bool watching_ = false;
    bool mouseDown_ = false;
    bool background_ = false;
    bool redraw_ = false, fullscreenToggle_ = false, stopWatching_ = false;
    std::map<SDL_FingerID, int> fingers_;
    // What holds the tap key down: a keyboard key (its SDL key code) or a gamepad's button
    // (a negative number of its joystick and button).
    std::set<long> tapHolders_;
    // Keys and pad buttons (as tap holders are named) pressed to be chosen, until released.
    std::set<long> capturedKeys_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    // Which way each pad's stick axis is pushed (-1, 0, 1).
    std::map<std::pair<SDL_JoystickID, Uint8>, int> stickSides_;
    static constexpr int kStickPress = 20000, kStickRelease = 10000; // of 32767
    bool arrowsUsed_ = false;
};

} // namespace host
