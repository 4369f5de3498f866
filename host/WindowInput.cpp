#include "host/WindowInput.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/core/KeyBindings.h"
#include "engine/core/TextEntry.h"

namespace host {

namespace {
using Kind = InputEvent::Kind;

// What holds the tap from a pad: one of its buttons, named apart from every keyboard key.
long padSource(SDL_JoystickID id, int button) { return (-1L - static_cast<long>(id)) * 64 - button; }
bool isPadSource(long source, SDL_JoystickID id) {
    const long first = padSource(id, 0);
    return source <= first && source > first - 64;
}
} // namespace

WindowInput::~WindowInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void WindowInput::add(std::vector<Pending>& out, Kind kind, int finger, float x, float y, float force,
                      float maxForce) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.force = force;
    e.maxForce = maxForce;
    out.push_back({e, finger});
}

engine::Vec2 WindowInput::fromPoint(float x, float y) const {
    return fit_.toPicture(x * pixelsPerPoint_, y * pixelsPerPoint_);
}

engine::Vec2 WindowInput::fromFraction(float fx, float fy) const {
    return fit_.toPicture(fx * static_cast<float>(outW_), fy * static_cast<float>(outH_));
}

int WindowInput::fingerFor(SDL_FingerID id, bool create) {
    if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
    if (!create) return -1;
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

void WindowInput::holdTap(std::vector<Pending>& out, long source, bool down) {
    const bool wasHeld = !tapHolders_.empty();
    if (down)
        tapHolders_.insert(source);
    else
        tapHolders_.erase(source);
    const bool held = !tapHolders_.empty();
    if (held != wasHeld) add(out, held ? Kind::KeyTapDown : Kind::KeyTapUp);
}

void WindowInput::toBackground(std::vector<Pending>& out) {
    if (background_) return;
    // Nothing stays held on a game that is not in front.
    if (!tapHolders_.empty()) {
        tapHolders_.clear();
        add(out, Kind::KeyTapUp);
    }
    if (mouseDown_ || !fingers_.empty()) add(out, Kind::Cancel);
    mouseDown_ = false;
    fingers_.clear();
    background_ = true;
    add(out, Kind::Background);
}

void WindowInput::toForeground(std::vector<Pending>& out) {
    if (!background_) return;
    background_ = false;
    add(out, Kind::Foreground);
}

// While a field takes typed text, the keys are its own: nothing reaches the game's roles,
// and neither does the release of a key pressed while typing (an Escape that ended it must
// not close the panel under it). A tap key held as the field opened still lets go.
void WindowInput::typingKey(SDL_Keycode k, bool down, std::vector<Pending>& out) {
    auto& entry = engine::TextEntry::get();
    if (!down) {
        if (tapHolders_.count(static_cast<long>(k))) holdTap(out, static_cast<long>(k), false);
        capturedKeys_.erase(static_cast<long>(k));
        return;
    }
    capturedKeys_.insert(static_cast<long>(k));
    if (!entry.isOpen()) return;
    if (k == SDLK_BACKSPACE) entry.erase();
    else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) entry.enter();
    else if (k == SDLK_ESCAPE) entry.cancel();
}

void WindowInput::handleKey(const SDL_KeyboardEvent& key, bool down, std::vector<Pending>& out) {
    const SDL_Keycode k = key.keysym.sym;
    // Held, Backspace takes one character after another.
    if (key.repeat && !(k == SDLK_BACKSPACE && engine::TextEntry::get().isOpen())) return;
    if (k == SDLK_F11) {
        if (down) fullscreenToggle_ = true;
        return;
    }
    if (watching_) {
        if (k == SDLK_ESCAPE && !down) stopWatching_ = true;
        return;
    }
    if (engine::TextEntry::get().isOpen() || (down && capturedKeys_.count(static_cast<long>(k)))) {
        typingKey(k, down, out);
        return;
    }
    const bool arrowKey = k == SDLK_LEFT || k == SDLK_RIGHT || k == SDLK_UP || k == SDLK_DOWN;
    auto& bindings = engine::KeyBindings::get();
    if (down && !arrowKey && bindings.offerCapture(static_cast<int>(k), engine::KeyBindings::kNoButton)) {
        // A key the player just chose: its release is not a press of its new role.
        capturedKeys_.insert(static_cast<long>(k));
        return;
    }
    if (!down && capturedKeys_.erase(static_cast<long>(k))) return;
    const engine::KeyRole role = bindings.roleOfKey(static_cast<int>(k));
    if (role == engine::KeyRole::Tap || tapHolders_.count(static_cast<long>(k))) {
        holdTap(out, static_cast<long>(k), down);
        return;
    }
    if (down) {
        switch (k) {
        case SDLK_LEFT: arrow(out, Kind::KeyLeft); break;
        case SDLK_RIGHT: arrow(out, Kind::KeyRight); break;
        case SDLK_UP: arrow(out, Kind::KeyUp); break;
        case SDLK_DOWN: arrow(out, Kind::KeyDown); break;
        default: break;
        }
        return;
    }
    // The game hears these on release, as a phone's back key is heard.
    if (role == engine::KeyRole::Back) add(out, Kind::KeyBack);
    if (role == engine::KeyRole::Menu) add(out, Kind::KeyMenu);
}

void WindowInput::handlePad(const SDL_ControllerButtonEvent& button, bool down, std::vector<Pending>& out) {
    if (watching_ || !pads_.count(button.which)) return;
    auto& bindings = engine::KeyBindings::get();
    const int b = button.button;
    const bool dpad = b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    const long source = padSource(button.which, b);
    if (down && !dpad && bindings.offerCapture(engine::KeyBindings::kNoKey, b)) {
        capturedKeys_.insert(source);
        return;
    }
    if (!down && capturedKeys_.erase(source)) return;
    const engine::KeyRole role = dpad ? engine::KeyRole::None : bindings.roleOfButton(b);
    if (role == engine::KeyRole::Tap || tapHolders_.count(source)) {
        holdTap(out, source, down);
        return;
    }
    if (role == engine::KeyRole::Back) {
        if (!down) add(out, Kind::KeyBack);
        return;
    }
    if (role == engine::KeyRole::Menu) {
        if (!down) add(out, Kind::KeyMenu);
        return;
    }
    switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        if (down) arrow(out, Kind::KeyLeft);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        if (down) arrow(out, Kind::KeyRight);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        if (down) arrow(out, Kind::KeyUp);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        if (down) arrow(out, Kind::KeyDown);
        break;
    default: break;
    }
}

void WindowInput::handleStick(const SDL_ControllerAxisEvent& motion, std::vector<Pending>& out) {
    if (watching_ || !pads_.count(motion.which)) return;
    if (motion.axis != SDL_CONTROLLER_AXIS_LEFTX && motion.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    // The stick is an arrow key once it is pushed well over, and is let go near the middle,
    // so a stick held at the edge of the dead zone does not chatter.
    int& side = stickSides_[{motion.which, motion.axis}];
    const int value = motion.value;
    if (side != 0 && std::abs(value) < kStickRelease) side = 0;
    if (side != 0 || std::abs(value) < kStickPress) return;
    side = value < 0 ? -1 : 1;
    if (motion.axis == SDL_CONTROLLER_AXIS_LEFTX)
        arrow(out, side < 0 ? Kind::KeyLeft : Kind::KeyRight);
    else
        arrow(out, side < 0 ? Kind::KeyUp : Kind::KeyDown); // SDL's y grows downwards
}

void WindowInput::arrow(std::vector<Pending>& out, Kind kind) {
    arrowsUsed_ = true;
    add(out, kind);
}

void WindowInput::plugPad(int deviceIndex) {
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        const char* name = SDL_GameControllerNameForIndex(deviceIndex);
        engine::logOnce(std::string("gamepad: cannot open ") + (name ? name : "a gamepad") + " (" + SDL_GetError() +
                        "); play with the keyboard or the mouse");
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads_.count(id)) {
        SDL_GameControllerClose(pad); // SDL counts opens: the first one stays
        return;
    }
    pads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    engine::logInfo(std::string("gamepad: ") + (name ? name : "a gamepad") + " connected (" +
                    std::to_string(pads_.size()) + (pads_.size() == 1 ? " pad" : " pads") + ")");
}

void WindowInput::unplugPad(SDL_JoystickID id, std::vector<Pending>& out) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    // A pad pulled out with its tap button held lets the tap go.
    std::vector<long> held;
    for (long source : tapHolders_)
        if (isPadSource(source, id)) held.push_back(source);
    for (long source : held) holdTap(out, source, false);
    std::erase_if(capturedKeys_, [id](long source) { return isPadSource(source, id); });
    const char* name = SDL_GameControllerName(it->second);
    engine::logInfo(std::string("gamepad: ") + (name ? name : "a gamepad") + " disconnected");
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    std::erase_if(stickSides_, [id](const auto& side) { return side.first.first == id; });
}

bool WindowInput::handle(const SDL_Event& ev, std::vector<Pending>& out) {
    switch (ev.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        // A window nobody can see (minimised, or hidden on another desktop) is a game in the
        // background, as an app no longer on a phone's screen is.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!watching_) toBackground(out);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!watching_) toForeground(out);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        // A press on the black bars is no touch: a phone's screen has no such place.
        const float ox = static_cast<float>(ev.button.x) * pixelsPerPoint_;
        const float oy = static_cast<float>(ev.button.y) * pixelsPerPoint_;
        if (!watching_ && ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID && !mouseDown_ &&
            onPicture(ox, oy) &&
            std::none_of(fingers_.begin(), fingers_.end(), [](const auto& f) { return f.second == 0; })) {
            mouseDown_ = true;
            const engine::Vec2 at = fromPoint(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            add(out, Kind::Down, 0, at.x, at.y);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        if (mouseDown_ && ev.motion.which != SDL_TOUCH_MOUSEID) {
            const engine::Vec2 at = fromPoint(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
            add(out, Kind::Move, 0, at.x, at.y);
        } else if (arrowsUsed_ && !watching_ && ev.motion.which != SDL_TOUCH_MOUSEID) {
            // The player reached for the mouse: once after the arrows, not at every move.
            arrowsUsed_ = false;
            add(out, Kind::Hover);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (mouseDown_ && ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
            mouseDown_ = false;
            const engine::Vec2 at = fromPoint(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            add(out, Kind::Up, 0, at.x, at.y);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window.
        const float ox = ev.tfinger.x * static_cast<float>(outW_), oy = ev.tfinger.y * static_cast<float>(outH_);
        if (ev.type == SDL_FINGERDOWN && (watching_ || !onPicture(ox, oy))) break; // on the black bars
        const int finger = fingerFor(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
        if (finger < 0) break;
        const engine::Vec2 at = fromFraction(ev.tfinger.x, ev.tfinger.y);
        if (ev.type == SDL_FINGERUP) {
            fingers_.erase(ev.tfinger.fingerId);
            add(out, Kind::Up, finger, at.x, at.y);
        } else {
            add(out, ev.type == SDL_FINGERDOWN ? Kind::Down : Kind::Move, finger, at.x, at.y, ev.tfinger.pressure,
                1.0f);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(ev.key, ev.type == SDL_KEYDOWN, out); break;
    case SDL_TEXTINPUT:
        if (!watching_) engine::TextEntry::get().type(ev.text.text);
        break;
    case SDL_CONTROLLERDEVICEADDED: plugPad(ev.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: unplugPad(ev.cdevice.which, out); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: handlePad(ev.cbutton, ev.type == SDL_CONTROLLERBUTTONDOWN, out); break;
    case SDL_CONTROLLERAXISMOTION: handleStick(ev.caxis, out); break;
    default: break;
    }
    return true;
}

bool WindowInput::poll(std::vector<Pending>& out) {
    bool open = true;
    for (SDL_Event ev; SDL_PollEvent(&ev);) open = handle(ev, out) && open;
    return open;
}

} // namespace host
