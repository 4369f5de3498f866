#pragma once
// The settings that open the game to more players: its pace, scanning for one-switch play,
// slow motion as a toggle, keys of the player's choice, high contrast and reduced motion.
// Each is kept in the preferences store beside the others and is off by default, so that
// with every one of them off the game plays exactly as it always has.
#include <array>
#include <string>

namespace game {

struct AccessSettings {
    // Percent of the game's own speed.
    static constexpr std::array<int, 4> kPaces = {100, 85, 70, 50};
    // Milliseconds the scan frame rests on a control; 0: no scanning.
    static constexpr std::array<int, 6> kScanSteps = {0, 750, 1000, 1500, 2000, 3000};
    static constexpr int kSlowestScanStep = 3000;

    int pace = 100;
    int scanStepMs = 0;
    bool slowToggle = false;
    bool highContrast = false;
    bool reducedMotion = false;
    // Keys chosen for the tap, back and menu roles (SDL key codes) and the pad's buttons for
    // them (SDL game controller buttons); 0 and -1 leave the role to its own keys alone.
    int keyTap = 0, keyBack = 0, keyMenu = 0;
    int padTap = -1, padBack = -1, padMenu = -1;

    bool scanning() const { return scanStepMs > 0; }
    // The frames of one scan step at 60 a second (of real time: the pace does not slow it).
    int scanStepFrames() const;
};

// The preference keys, their ranges and how they read: the launch checks --pref against
// them and the store keeps only the keys the game knows.
struct AccessPref {
    const char* key;
    int min, max;
};
const std::array<AccessPref, 11>& accessPrefs();

class Access {
public:
    Access() = delete;
    static const AccessSettings& get();
    // Reads every setting from the store, and puts the pace to work (the launch).
    static void load();
    // Each stores its value at once and puts it to work.
    static void setPace(int percent);
    static void setScanStep(int milliseconds);
    static void setSlowToggle(bool on);
    static void setHighContrast(bool on);
    static void setReducedMotion(bool on);
    static void setKey(const char* prefKey, int value);
    // The host's own wish for less motion (a browser's prefers-reduced-motion), on top of the
    // setting; never stored.
    static void setHostReducedMotion(bool on);
    static bool reducedMotion();
    // The next step up of a cycle of values (wraps round), for the settings' buttons.
    static int nextPace(int percent);
    static int nextScanStep(int milliseconds);
    // Puts the pace into the engine's scheduler.
    static void applyPace();
};

} // namespace game
