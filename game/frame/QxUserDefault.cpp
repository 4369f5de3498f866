/*
 * Stores typed values as enciphered text. A setter formats its value, and writeText enciphers both
 * key and text before they reach the engine's store; a getter goes the other way through readText
 * and parses what comes back. Empty text from readText is the one sign of a value that cannot be
 * used, and it sends each getter down the same path: report false, let beforeDefault save what is
 * there, write the default and return it. Separately, keepOnlyEntriesOf clears out entries under
 * unknown keys, and plainEntries lists the store in readable form.
 */
#include "game/frame/QxUserDefault.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "engine/base/Log.h"
#include "engine/core/KeyValueStore.h"
#include "game/frame/QxEncryption.h"

namespace game {

namespace {
std::string intText(int v) { return std::to_string(v); }

// Six decimals are kept, so 0.1 is stored as "0.100000" and 0.0000001 as zero. The longest finite
// float needs 47 characters (sign, 39 digits, point, 6 decimals), which fits the buffer.
std::string floatText(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
    return buf;
}

// Reads digits up to the first other character and clamps to the int range: "12.5" gives 12,
// "3000000000" gives 2147483647, and text without a leading number gives 0.
int leadingInt(const std::string& s) {
    errno = 0;
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The missing path, before the default is written in the entry's place: the entry under the
// plain key goes (an old unenciphered build may have left one), and an entry that is there
// but cannot be deciphered (a hand edit, a damaged disk) may be all that is left of the
// player's progress, so the file that holds it is copied aside first.
void beforeDefault(const std::string& key) {
    auto* store = engine::KeyValueStore::getInstance();
    store->deleteValueForKey(key);
    // Text found here is there but undecipherable, since the getter has just failed to read it; a
    // missing entry needs no copy.
    if (!store->getStringForKey(QxEncryption::encryptString(key)).empty())
        store->keepCopyAside("the value of \"" + engine::excerpt(key) + "\" cannot be deciphered and is replaced by its default");
}
} // namespace

std::shared_ptr<QxUserDefault> QxUserDefault::getInstance() {
    static std::shared_ptr<QxUserDefault> instance(new QxUserDefault());
    return instance;
}

void QxUserDefault::writeText(const std::string& key, const std::string& text) {
    engine::KeyValueStore::getInstance()->setStringForKey(QxEncryption::encryptString(key),
                                                          QxEncryption::encryptString(text));
}

std::string QxUserDefault::readText(const std::string& key, const std::string* engineDefault) const {
    auto* store = engine::KeyValueStore::getInstance();
    std::string k = QxEncryption::encryptString(key);
    std::string stored = engineDefault ? store->getStringForKey(k, QxEncryption::encryptString(*engineDefault))
                                       : store->getStringForKey(k);
    return QxEncryption::decryptString(stored);
}

void QxUserDefault::setBoolForKey(const std::string& key, bool value) { writeText(key, value ? "1" : "0"); }
void QxUserDefault::setIntegerForKey(const std::string& key, int value) { writeText(key, intText(value)); }
void QxUserDefault::setFloatForKey(const std::string& key, float value) { writeText(key, floatText(value)); }
void QxUserDefault::setStringForKey(const std::string& key, const std::string& value) { writeText(key, value); }

void QxUserDefault::removeValue(const std::string& key) {
    engine::KeyValueStore::getInstance()->deleteValueForKey(QxEncryption::encryptString(key));
}

// Passes no default to readText, so a missing flag comes back empty and its default is written to
// the store. Stored text other than "1" reads as false.
bool QxUserDefault::getBoolForKey(const std::string& key, bool def, const Callback& cb) {
    std::string text = readText(key, nullptr);
    if (!text.empty()) {
        if (cb) cb(true);
        return text == "1";
    }
    if (cb) cb(false);
    // Must come before the write, which replaces the entry that may need saving.
    beforeDefault(key);
    setBoolForKey(key, def);
    return def;
}

int QxUserDefault::getIntegerForKey(const std::string& key, int def, const Callback& cb) {
    std::string defText = intText(def);
    std::string text = readText(key, &defText);
    if (!text.empty()) {
        if (cb) cb(true);
        return leadingInt(text);
    }
    if (cb) cb(false);
    beforeDefault(key);
    setIntegerForKey(key, def);
    return def;
}

float QxUserDefault::getFloatForKey(const std::string& key, float def, const Callback& cb) {
    std::string defText = floatText(def);
    std::string text = readText(key, &defText);
    if (!text.empty()) {
        if (cb) cb(true);
        return std::strtof(text.c_str(), nullptr);
    }
    if (cb) cb(false);
    beforeDefault(key);
    setFloatForKey(key, def);
    return def;
}

// An empty value is enciphered to empty text, so after storing one this still returns the default.
std::string QxUserDefault::getStringForKey(const std::string& key, const std::string& def, const Callback& cb) {
    std::string text = readText(key, &def);
    if (!text.empty()) {
        if (cb) cb(true);
        return text;
    }
    if (cb) cb(false);
    beforeDefault(key);
    setStringForKey(key, def);
    return def;
}

int QxUserDefault::keepOnlyEntriesOf(const std::vector<std::string>& keys) {
    auto* store = engine::KeyValueStore::getInstance();
    std::set<std::string> known;
    for (const std::string& key : keys) {
        known.insert(key);
        known.insert(QxEncryption::encryptString(key));
    }
    std::vector<std::string> strays;
    for (const auto& entry : store->entries())
        if (!known.count(entry.first)) strays.push_back(entry.first);
    if (strays.empty()) return 0;
    const std::string count = std::to_string(strays.size());
    // The copy is made before the deletions, so that the strays are not lost with them.
    store->keepCopyAside(count + (strays.size() == 1 ? " entry has a key" : " entries have keys") +
                         " the game does not know (the first: \"" + engine::excerpt(strays.front()) +
                         "\"); left out");
    for (const std::string& key : strays) store->deleteValueForKey(key);
    return static_cast<int>(strays.size());
}

std::map<std::string, std::string> QxUserDefault::plainEntries() const {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : engine::KeyValueStore::getInstance()->entries()) {
        std::string key = QxEncryption::decryptString(k);
        // A value that does not decipher is still listed, with empty text; only an unreadable key
        // drops the entry.
        if (!key.empty()) out[key] = QxEncryption::decryptString(v);
    }
    return out;
}

} // namespace game
