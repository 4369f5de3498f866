#pragma once
// The settings that open the game to more players: its pace, scanning for one-switch play,
// slow motion as a toggle, keys of the player's choice, high contrast, reduced motion, speech,
// the size of its texts and its sound in mono.
// Each is kept in the preferences store beside the others and is off by default, so that
// with every one of them off the game plays exactly as it always has.
#include <array>
#include <string>

#include "engine/core/KeyBindings.h"

namespace game {

struct AccessSettings {
    // Percent of the game's own speed.
    static constexpr std::array<int, 4> kPaces = {100, 85, 70, 50};
    // Milliseconds the scan frame rests on a control; 0: no scanning.
    static constexpr std::array<int, 6> kScanSteps = {0, 750, 1000, 1500, 2000, 3000};
    static constexpr int kSlowestScanStep = 3000;
    // Percent of the texts' own size.
    static constexpr std::array<int, 3> kTextSizes = {100, 125, 150};

    int pace = 100;
    int scanStepMs = 0;
    bool slowToggle = false;
    bool highContrast = false;
    bool reducedMotion = false;
    // What the frame lands on, the screens, a level begun and won, said aloud.
    bool speech = false;
    int textSize = 100;
    // Both ears hear the whole sound (for a player who hears with one).
    bool mono = false;
    // Keys chosen for the tap, back and menu roles (SDL key codes) and the pad's buttons for
    // them (SDL game controller buttons); 0 and -1 leave the role to its own keys alone.
    int keyTap = 0, keyBack = 0, keyMenu = 0;
    int padTap = -1, padBack = -1, padMenu = -1;

    bool scanning() const { return scanStepMs > 0; }
    // The frames of one scan step at 60 a second (of real time: the pace does not slow it).
    int scanStepFrames() const;
    // The factor the texts are drawn at.
    float textScale() const { return static_cast<float>(textSize) / 100.0f; }
};

// The preference keys, their ranges and how they read: the launch checks --pref against
// them and the store keeps only the keys the game knows.
struct AccessPref {
    const char* key;
    int min, max;
};
const std::array<AccessPref, 14>& accessPrefs();

class Access {
public:
    Access() = delete;
    static const AccessSettings& get();
    // Reads every setting from the store, the keys file over it, and puts the pace and the
    // keys to work (the launch). A keys file that does not parse, or names a key that does not
    // exist, is said once in the log and changes nothing; the file is the player's own and is
    // left as it is.
    static void load();
    // Each stores its value at once and puts it to work.
    static void setPace(int percent);
    static void setScanStep(int milliseconds);
    static void setSlowToggle(bool on);
    static void setHighContrast(bool on);
    static void setReducedMotion(bool on);
    static void setSpeech(bool on);
    // Takes effect on the screens made from then on (the settings panel remakes its own).
    static void setTextSize(int percent);
    static void setMono(bool on);
    // A key (SDL key code, 0: none) or pad button (-1: none) for the tap, back or menu role;
    // kept in the store and in keys.json in the data folder, where a player may also write
    // them by hand ({"tap": "Z", "back": "Escape", "menu": "F1", "padTap": "x", ...}).
    // False when the key cannot take a role (an arrow, F11).
    static bool chooseKey(engine::KeyRole role, int key);
    static bool chooseButton(engine::KeyRole role, int button);
    // keys.json beside the store's file ("" when the store has no file).
    static std::string keysFilePath();
    // The host's own wish for less motion (a browser's prefers-reduced-motion), on top of the
    // setting; never stored.
    static void setHostReducedMotion(bool on);
    static bool reducedMotion();
    // The next step up of a cycle of values (wraps round), for the settings' buttons.
    static int nextPace(int percent);
    static int nextScanStep(int milliseconds);
    static int nextTextSize(int percent);
    // Puts the pace into the engine's scheduler.
    static void applyPace();
    // Puts speech and mono sound into the engine.
    static void applySound();
};

} // namespace game
