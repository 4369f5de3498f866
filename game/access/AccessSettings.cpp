/*
 * Holds the player's accessibility choices in one shared value, current, which get() hands out and
 * the setters change. A plain setter clamps or converts its value, writes it to the preferences
 * store and, for pace, speech and mono, pushes it into the engine. Keys and pad buttons take a
 * longer path: the engine's bindings accept or refuse a choice, current is read back from them,
 * then the store and the keys file are written. load() fills current from the store and the keys
 * file; until it runs, get() returns the defaults.
 */
#include "game/access/AccessSettings.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Speech.h"
#include "game/frame/QxUserDefault.h"

namespace game {

namespace {
AccessSettings current;
// Kept apart from current because load() replaces that value whole and would lose the host's wish.
bool hostReducedMotion = false;

// A value outside the cycle restarts it: with the paces, 70 gives 50, 50 wraps to 100, and a
// hand-set 60 also gives 100.
template <size_t N> int nextOf(const std::array<int, N>& cycle, int value) {
    auto it = std::find(cycle.begin(), cycle.end(), value);
    return it == cycle.end() || it + 1 == cycle.end() ? cycle.front() : *(it + 1);
}

int stored(const char* key, int def) { return QxUserDefault::getInstance()->getIntegerForKey(key, def); }
// Int entries only: a missing one reads as its default without being written, so a player
// who never opens these settings keeps the store as it was.
void store(const char* key, int value) { QxUserDefault::getInstance()->setIntegerForKey(key, value); }

// Any whole percent in the range is kept, not only the paces offered: 60 stays 60, 30 becomes 50.
int clampPace(int percent) { return std::clamp(percent, 50, 100); }
// One of the sizes offered; a hand-stored value between them takes the one below.
int clampTextSize(int percent) {
    // Starting from the smallest size lifts anything below 100 to 100. The last size not above
    // percent wins, so kTextSizes must stay in ascending order: 140 gives 125.
    int size = AccessSettings::kTextSizes.front();
    for (int s : AccessSettings::kTextSizes)
        if (percent >= s) size = s;
    return size;
}
// Zero and below mean off, so the lower bound is the first real step, at index 1: 200 becomes 750,
// 5000 becomes 3000.
int clampScan(int ms) {
    return ms <= 0 ? 0 : std::clamp(ms, AccessSettings::kScanSteps[1], AccessSettings::kSlowestScanStep);
}

// One role's key and button: where they are kept and how the keys file names them.
struct RoleSlot {
    engine::KeyRole role;
    const char* keyPref;
    const char* buttonPref;
    const char* fileKey;
    const char* fileButton;
    // Pointers to members, so that one loop over the slots can read and write the right field of
    // any AccessSettings.
    int AccessSettings::*key;
    int AccessSettings::*button;
};
// The order of the rows matters: applyKeys() replays them from the top, so when two roles hold the
// same key the lower row keeps it.
constexpr RoleSlot kRoleSlots[] = {
    {engine::KeyRole::Tap, "keyTap", "padTap", "tap", "padTap", &AccessSettings::keyTap, &AccessSettings::padTap},
    {engine::KeyRole::Back, "keyBack", "padBack", "back", "padBack", &AccessSettings::keyBack,
     &AccessSettings::padBack},
    {engine::KeyRole::Menu, "keyMenu", "padMenu", "menu", "padMenu", &AccessSettings::keyMenu,
     &AccessSettings::padMenu},
};

const RoleSlot* slotOf(engine::KeyRole role) {
    for (const RoleSlot& s : kRoleSlots)
        if (s.role == role) return &s;
    return nullptr;
}

// The choices into the engine, in the roles' order, each taking its key from any before it.
void applyKeys() {
    auto& bindings = engine::KeyBindings::get();
    bindings.reset();
    for (const RoleSlot& s : kRoleSlots) {
        if (current.*s.key != engine::KeyBindings::kNoKey && !bindings.chooseKey(s.role, current.*s.key))
            current.*s.key = engine::KeyBindings::kNoKey;
        if (current.*s.button != engine::KeyBindings::kNoButton && !bindings.chooseButton(s.role, current.*s.button))
            current.*s.button = engine::KeyBindings::kNoButton;
    }
    // What a later choice took from an earlier role is gone from it.
    for (const RoleSlot& s : kRoleSlots) {
        current.*s.key = bindings.chosenKey(s.role);
        current.*s.button = bindings.chosenButton(s.role);
    }
}

// The keys file over the store: an entry it names replaces the stored one.
void readKeysFile(AccessSettings& s) {
    const std::string path = Access::keysFilePath();
    std::error_code ec;
    // The error code overload does not throw, and a missing file is an ordinary case that passes
    // without a log line.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    if (doc.HasParseError() || !doc.IsObject()) {
        engine::logOnce("vellora: " + path +
                        (doc.HasParseError() ? " does not parse as JSON" : " is not a JSON object") +
                        "; the keys stay as they were");
        return;
    }
    for (const RoleSlot& slot : kRoleSlots) {
        for (bool button : {false, true}) {
            const char* name = button ? slot.fileButton : slot.fileKey;
            auto it = doc.FindMember(name);
            if (it == doc.MemberEnd()) continue;
            const std::string value = it->value.IsString() ? it->value.GetString() : "";
            const int code =
                button ? engine::KeyBindings::buttonFromName(value) : engine::KeyBindings::keyFromName(value);
            const int none = button ? engine::KeyBindings::kNoButton : engine::KeyBindings::kNoKey;
            // writeKeysFile() writes "" for a role with nothing chosen, so an empty value must
            // pass here and not be reported as a bad name. A value that is not a string is read as
            // empty too.
            if (code == none && !value.empty()) {
                engine::logOnce("vellora: " + path + ": \"" + name + "\" names no " + (button ? "pad button" : "key") +
                                " (\"" + engine::excerpt(value) + "\"); it stays as it was");
                continue;
            }
            (button ? s.*slot.button : s.*slot.key) = code;
        }
    }
}

void writeKeysFile() {
    const std::string path = Access::keysFilePath();
    // When the store is not saving, the keys file is not written either.
    if (path.empty() || !engine::KeyValueStore::getInstance()->isSaving()) return;
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    for (const RoleSlot& slot : kRoleSlots) {
        w.Key(slot.fileKey);
        // The temporary string behind c_str() lives until the end of this whole statement, and the
        // writer has copied the text into the buffer by then.
        w.String(current.*slot.key == engine::KeyBindings::kNoKey
                     ? ""
                     : engine::KeyBindings::keyName(current.*slot.key).c_str());
    }
    for (const RoleSlot& slot : kRoleSlots) {
        w.Key(slot.fileButton);
        w.String(current.*slot.button == engine::KeyBindings::kNoButton
                     ? ""
                     : engine::KeyBindings::buttonName(current.*slot.button).c_str());
    }
    w.EndObject();
    std::string error;
    if (!engine::writeFileAtomically(path, std::string(buffer.GetString()) + "\n", &error))
        engine::logOnce("vellora: cannot write " + path + ": " + error);
}

// The store is written first, so a failure to write the keys file is logged but leaves the choice
// stored.
void storeKeys() {
    for (const RoleSlot& slot : kRoleSlots) {
        store(slot.keyPref, current.*slot.key);
        store(slot.buttonPref, current.*slot.button);
    }
    writeKeysFile();
}
} // namespace

// Adding 500 rounds to the nearest frame: 750 ms gives 45500 / 1000 = 45. A tiny positive step
// such as 5 ms would round to 0, which means off, so it is held at 1.
int AccessSettings::scanStepFrames() const { return scanStepMs <= 0 ? 0 : std::max(1, (scanStepMs * 60 + 500) / 1000); }

// The names must match those that load() and kRoleSlots read. The size is part of the type: an
// extra row does not compile, while a missing one leaves a last entry with a null key. Pad buttons
// start at -1 because 0 is a real button in SDL.
const std::array<AccessPref, 14>& accessPrefs() {
    static const std::array<AccessPref, 14> prefs = {{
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
        {"speech", 0, 1},
        {"textSize", 100, 150},
        {"mono", 0, 1},
    }};
    return prefs;
}

const AccessSettings& Access::get() { return current; }

void Access::load() {
    AccessSettings s;
    s.pace = clampPace(stored("pace", 100));
    s.scanStepMs = clampScan(stored("scanStep", 0));
    // Only a stored 1 turns a switch on; any other number reads as off.
    s.slowToggle = stored("slowToggle", 0) == 1;
    s.highContrast = stored("highContrast", 0) == 1;
    s.reducedMotion = stored("reducedMotion", 0) == 1;
    s.speech = stored("speech", 0) == 1;
    s.textSize = clampTextSize(stored("textSize", 100));
    s.mono = stored("mono", 0) == 1;
    s.keyTap = std::max(0, stored("keyTap", 0));
    s.keyBack = std::max(0, stored("keyBack", 0));
    s.keyMenu = std::max(0, stored("keyMenu", 0));
    s.padTap = std::max(-1, stored("padTap", -1));
    s.padBack = std::max(-1, stored("padBack", -1));
    s.padMenu = std::max(-1, stored("padMenu", -1));
    // The values as stored, kept to find out below what the file and the bindings changed.
    const AccessSettings before = s;
    readKeysFile(s);
    // Must come before the apply calls, which read current and not s.
    current = s;
    applyPace();
    applySound();
    applyKeys();
    // What the file changed is the player's choice now: the store keeps it too.
    for (const RoleSlot& slot : kRoleSlots) {
        // Compared after applyKeys(), so a role that lost its key is stored as well: if the store
        // gives a key to tap and the file gives the same key to back, back gains it, tap drops to
        // none, and both are written.
        if (current.*slot.key != before.*slot.key) store(slot.keyPref, current.*slot.key);
        if (current.*slot.button != before.*slot.button) store(slot.buttonPref, current.*slot.button);
    }
}

// The clamped value is what gets stored, so 30 is kept and applied as 50.
void Access::setPace(int percent) {
    current.pace = clampPace(percent);
    store("pace", current.pace);
    applyPace();
}

// Nothing is pushed into the engine here; the new step counts from the next read through get().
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

void Access::setSpeech(bool on) {
    current.speech = on;
    store("speech", on ? 1 : 0);
    applySound();
}

void Access::setTextSize(int percent) {
    current.textSize = clampTextSize(percent);
    store("textSize", current.textSize);
}

void Access::setMono(bool on) {
    current.mono = on;
    store("mono", on ? 1 : 0);
    applySound();
}

bool Access::chooseKey(engine::KeyRole role, int key) {
    const RoleSlot* slot = slotOf(role);
    // The engine decides first: on a refusal current, the store and the keys file are left
    // untouched.
    if (!slot || !engine::KeyBindings::get().chooseKey(role, key)) return false;
    current.*slot->key = key;
    // Another role that had this key lets it go.
    for (const RoleSlot& other : kRoleSlots)
        if (&other != slot && current.*other.key == key) current.*other.key = engine::KeyBindings::kNoKey;
    // Replays all roles from current, which is why the other holders were cleared first. If menu
    // still held the key just given to tap, its later row would take the key straight back.
    applyKeys();
    storeKeys();
    return true;
}

// Works as chooseKey() does, with -1 as none. Choosing none for one role does not disturb others
// that have none, since they are only set to the same value again.
bool Access::chooseButton(engine::KeyRole role, int button) {
    const RoleSlot* slot = slotOf(role);
    if (!slot || !engine::KeyBindings::get().chooseButton(role, button)) return false;
    current.*slot->button = button;
    // Another role that had this button lets it go.
    for (const RoleSlot& other : kRoleSlots)
        if (&other != slot && current.*other.button == button) current.*other.button = engine::KeyBindings::kNoButton;
    applyKeys();
    storeKeys();
    return true;
}

std::string Access::keysFilePath() {
    const std::string& store = engine::KeyValueStore::getInstance()->filePath();
    if (store.empty()) return "";
    // Only the file name is swapped: a store at data/prefs.xml gives data/keys.json.
    return (std::filesystem::path(store).parent_path() / "keys.json").string();
}

void Access::setHostReducedMotion(bool on) { hostReducedMotion = on; }
// Either wish is enough, so switching the setting off does not override the host.
bool Access::reducedMotion() { return current.reducedMotion || hostReducedMotion; }

// These three only compute the next value; the caller passes it to the matching setter to make it
// count.
int Access::nextPace(int percent) { return nextOf(AccessSettings::kPaces, percent); }
int Access::nextScanStep(int milliseconds) { return nextOf(AccessSettings::kScanSteps, milliseconds); }
int Access::nextTextSize(int percent) { return nextOf(AccessSettings::kTextSizes, percent); }

void Access::applySound() {
    engine::Speech::setEnabled(current.speech);
    engine::AudioEngine::getInstance()->setMono(current.mono);
}

// The scheduler takes a factor, not a percent: 85 becomes 0.85.
void Access::applyPace() {
    engine::Director::getInstance()->getScheduler()->setPace(static_cast<double>(current.pace) / 100.0);
}

} // namespace game
