#pragma once
// Which keyboard keys and pad buttons play the game's three roles: the tap (the finger), the
// back key and the menu key. Each role keeps its own keys; a key the player chose for a role
// is added to it and taken from the role that had it, so that a choice never leaves a role
// without a key. The arrows stay the arrows. The host asks here what a key is; a screen that
// lets the player choose asks for the next key pressed instead.
#include <array>
#include <functional>
#include <string>

namespace engine {

enum class KeyRole { None, Tap, Back, Menu };

class KeyBindings {
public:
    static constexpr int kNoKey = 0;     // no key chosen for a role
    static constexpr int kNoButton = -1; // no pad button chosen for a role

    static KeyBindings& get();

    // key: an SDL key code; button: an SDL game controller button. False (and nothing
    // changed) for the arrows, the d-pad and F11, which stay what they are.
    bool chooseKey(KeyRole role, int key);
    bool chooseButton(KeyRole role, int button);
    int chosenKey(KeyRole role) const;
    int chosenButton(KeyRole role) const;
    void reset();

    KeyRole roleOfKey(int key) const;
    KeyRole roleOfButton(int button) const;

    // The next key or pad button pressed (key kNoKey or button kNoButton for the other) goes
    // to this call and not to the game; one press only. Empty: no longer waiting.
    using Capture = std::function<void(int key, int button)>;
    void captureNext(Capture capture) { capture_ = std::move(capture); }
    bool isCapturing() const { return static_cast<bool>(capture_); }
    // The host hands a press over; false when nothing was waiting for one.
    bool offerCapture(int key, int button);

    // What the player reads: SDL's own name of a key ("Space", "Z"), a pad button's
    // ("a", "start").
    static std::string keyName(int key);
    static std::string buttonName(int button);
    // The reverse, for the keys file; kNoKey / kNoButton when the name means nothing.
    static int keyFromName(const std::string& name);
    static int buttonFromName(const std::string& name);

private:
    static size_t slot(KeyRole role) { return static_cast<size_t>(role); }
    std::array<int, 4> keys_{kNoKey, kNoKey, kNoKey, kNoKey};
    std::array<int, 4> buttons_{kNoButton, kNoButton, kNoButton, kNoButton};
    Capture capture_;
};

} // namespace engine
