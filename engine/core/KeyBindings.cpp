/*
 * Turns SDL key codes and pad buttons into the game's roles, looking at the player's choices first
 * and a fixed built-in table second. Choosing fills one slot per role, and the lookups read those
 * slots, so a change counts from the next lookup. The lookups ignore a waiting capture, so a press
 * has to be offered to it before its role is asked for.
 */
#include "engine/core/KeyBindings.h"

#include <SDL.h>

namespace engine {

namespace {
// The keys and buttons each role has of its own.
KeyRole ownRoleOfKey(int key) {
    switch (key) {
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyRole::Tap;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
        return KeyRole::Back;
    case SDLK_F1:
    case SDLK_MENU:
        return KeyRole::Menu;
    default:
        return KeyRole::None;
    }
}

KeyRole ownRoleOfButton(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return KeyRole::Tap;
    case SDL_CONTROLLER_BUTTON_B:
        return KeyRole::Back;
    case SDL_CONTROLLER_BUTTON_START:
        return KeyRole::Menu;
    default:
        return KeyRole::None;
    }
}

// None is left out: its slot is never searched, and the choose calls refuse to fill it.
constexpr KeyRole kRoles[] = {KeyRole::Tap, KeyRole::Back, KeyRole::Menu};
} // namespace

KeyBindings& KeyBindings::get() {
    static KeyBindings bindings;
    return bindings;
}

bool KeyBindings::chooseKey(KeyRole role, int key) {
    if (role == KeyRole::None || key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN ||
        key == SDLK_F11)
        return false;
    // Emptying the old holder first keeps a key in one slot at most: Space chosen for Back, then
    // for Menu, answers as Menu.
    for (KeyRole r : kRoles)
        if (keys_[slot(r)] == key) keys_[slot(r)] = kNoKey;
    keys_[slot(role)] = key;
    return true;
}

bool KeyBindings::chooseButton(KeyRole role, int button) {
    // kNoButton passes these checks, which lets a caller withdraw a role's choice.
    if (role == KeyRole::None || button < kNoButton || button >= SDL_CONTROLLER_BUTTON_MAX ||
        (button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        return false;
    for (KeyRole r : kRoles)
        if (button != kNoButton && buttons_[slot(r)] == button) buttons_[slot(r)] = kNoButton;
    buttons_[slot(role)] = button;
    return true;
}

int KeyBindings::chosenKey(KeyRole role) const { return keys_[slot(role)]; }
int KeyBindings::chosenButton(KeyRole role) const { return buttons_[slot(role)]; }

void KeyBindings::reset() {
    keys_.fill(kNoKey);
    buttons_.fill(kNoButton);
    // A waiting capture is dropped without being called.
    capture_ = nullptr;
}

KeyRole KeyBindings::roleOfKey(int key) const {
    // Without this, kNoKey would match the first empty slot and could come out as Tap.
    if (key == kNoKey) return KeyRole::None;
    for (KeyRole r : kRoles)
        if (keys_[slot(r)] == key) return r;
    // The arrows move the frame and F11 is the window's: no choice takes them.
    return ownRoleOfKey(key);
}

KeyRole KeyBindings::roleOfButton(int button) const {
    if (button == kNoButton) return KeyRole::None;
    for (KeyRole r : kRoles)
        if (buttons_[slot(r)] == button) return r;
    // Reached only when no role has chosen the button: B chosen for Tap gives Tap, not Back.
    return ownRoleOfButton(button);
}

bool KeyBindings::offerCapture(int key, int button) {
    if (!capture_) return false;
    // Moved out and cleared before the call, so that the callback can itself ask for another press
    // without that request being wiped afterwards.
    Capture c = std::move(capture_);
    capture_ = nullptr;
    c(key, button);
    return true;
}

std::string KeyBindings::keyName(int key) {
    const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(key));
    return name ? name : "";
}

std::string KeyBindings::buttonName(int button) {
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name ? name : "";
}

int KeyBindings::keyFromName(const std::string& name) {
    if (name.empty()) return kNoKey;
    const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    return k == SDLK_UNKNOWN ? kNoKey : static_cast<int>(k);
}

int KeyBindings::buttonFromName(const std::string& name) {
    if (name.empty()) return kNoButton;
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    return b == SDL_CONTROLLER_BUTTON_INVALID ? kNoButton : static_cast<int>(b);
}

} // namespace engine
