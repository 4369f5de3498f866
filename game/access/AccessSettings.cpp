#include "game/access/AccessSettings.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Director.h"
#include "game/frame/QxUserDefault.h"

namespace game {

namespace {
AccessSettings current;
bool hostReducedMotion = false;

template <size_t N> int nextOf(const std::array<int, N>& cycle, int value) {
    auto it = std::find(cycle.begin(), cycle.end(), value);
    return it == cycle.end() || it + 1 == cycle.end() ? cycle.front() : *(it + 1);
}

int stored(const char* key, int def) { return QxUserDefault::getInstance()->getIntegerForKey(key, def); }
// Int entries only: a missing one reads as its default without being written, so a player
// who never opens these settings keeps the store as it was.
void store(const char* key, int value) { QxUserDefault::getInstance()->setIntegerForKey(key, value); }

int clampPace(int percent) { return std::clamp(percent, 50, 100); }
int clampScan(int ms) { return ms <= 0 ? 0 : std::clamp(ms, AccessSettings::kScanSteps[1], AccessSettings::kSlowestScanStep); }

int* keySlot(const char* prefKey) {
    struct Slot {
        const char* key;
        int AccessSettings::*field;
    };
    static constexpr Slot slots[] = {{"keyTap", &AccessSettings::keyTap},   {"keyBack", &AccessSettings::keyBack},
                                     {"keyMenu", &AccessSettings::keyMenu}, {"padTap", &AccessSettings::padTap},
                                     {"padBack", &AccessSettings::padBack}, {"padMenu", &AccessSettings::padMenu}};
    for (const Slot& s : slots)
        if (std::strcmp(s.key, prefKey) == 0) return &(current.*s.field);
    return nullptr;
}
} // namespace

int AccessSettings::scanStepFrames() const { return scanStepMs <= 0 ? 0 : std::max(1, (scanStepMs * 60 + 500) / 1000); }

const std::array<AccessPref, 11>& accessPrefs() {
    static const std::array<AccessPref, 11> prefs = {{
        {"pace", 50, 100},
        {"scanStep", 0, AccessSettings::kSlowestScanStep},
        {"slowToggle", 0, 1},
        {"highContrast", 0, 1},
        {"reducedMotion", 0, 1},
        {"keyTap", 0, INT_MAX},
        {"keyBack", 0, INT_MAX},
        {"keyMenu", 0, INT_MAX},
        {"padTap", -1, 30},
        {"padBack", -1, 30},
        {"padMenu", -1, 30},
    }};
    return prefs;
}

const AccessSettings& Access::get() { return current; }

void Access::load() {
    AccessSettings s;
    s.pace = clampPace(stored("pace", 100));
    s.scanStepMs = clampScan(stored("scanStep", 0));
    s.slowToggle = stored("slowToggle", 0) == 1;
    s.highContrast = stored("highContrast", 0) == 1;
    s.reducedMotion = stored("reducedMotion", 0) == 1;
    s.keyTap = std::max(0, stored("keyTap", 0));
    s.keyBack = std::max(0, stored("keyBack", 0));
    s.keyMenu = std::max(0, stored("keyMenu", 0));
    s.padTap = std::max(-1, stored("padTap", -1));
    s.padBack = std::max(-1, stored("padBack", -1));
    s.padMenu = std::max(-1, stored("padMenu", -1));
    current = s;
    applyPace();
}

void Access::setPace(int percent) {
    current.pace = clampPace(percent);
    store("pace", current.pace);
    applyPace();
}

void Access::setScanStep(int milliseconds) {
    current.scanStepMs = clampScan(milliseconds);
    store("scanStep", current.scanStepMs);
}

void Access::setSlowToggle(bool on) {
    current.slowToggle = on;
    store("slowToggle", on ? 1 : 0);
}

void Access::setHighContrast(bool on) {
    current.highContrast = on;
    store("highContrast", on ? 1 : 0);
}

void Access::setReducedMotion(bool on) {
    current.reducedMotion = on;
    store("reducedMotion", on ? 1 : 0);
}

void Access::setKey(const char* prefKey, int value) {
    int* slot = keySlot(prefKey);
    if (!slot) return;
    *slot = value;
    store(prefKey, value);
}

void Access::setHostReducedMotion(bool on) { hostReducedMotion = on; }
bool Access::reducedMotion() { return current.reducedMotion || hostReducedMotion; }

int Access::nextPace(int percent) { return nextOf(AccessSettings::kPaces, percent); }
int Access::nextScanStep(int milliseconds) { return nextOf(AccessSettings::kScanSteps, milliseconds); }

void Access::applyPace() {
    engine::Director::getInstance()->getScheduler()->setPace(static_cast<double>(current.pace) / 100.0);
}

} // namespace game
