#include "game/frame/QxUserDefault.h"

#include <cerrno>
#include <charconv>
#include <optional>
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

// The value a text holds when the whole of it is one of its type, as the setters write it;
// anything else (trailing or foreign characters, a number too large) is damage.
std::optional<int> wholeInt(const std::string& s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<bool> wholeBool(const std::string& s) {
    if (s == "1" || s == "0") return s == "1";
    return std::nullopt;
}

std::optional<float> wholeFloat(const std::string& s) {
    // Digits, a sign and a point only: strtof would also take spaces, "inf" or hex.
    if (s.empty() || s.find_first_not_of("0123456789.-+eE") != std::string::npos) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
    return v;
}

// The missing path, before the default is written in the entry's place: the entry under the
// plain key goes (an old unenciphered build may have left one), and an entry that is there
// but cannot be deciphered (a hand edit, a damaged disk) may be all that is left of the
// player's progress, so the file that holds it is copied aside first.
void beforeDefault(const std::string& key) {
    auto* store = engine::KeyValueStore::getInstance();
    store->deleteValueForKey(key);
    if (!store->getStringForKey(QxEncryption::encryptString(key)).empty())
        store->keepCopyAside("the value of \"" + engine::excerpt(key) + "\" cannot be deciphered and is replaced by its default");
}
// A value that deciphers but is not one of its type (a flipped bit that still reads as text)
// is damage as much as one that does not decipher: the file as it is goes aside first, and the
// caller goes on with the default.
void beforeDamagedDefault(const std::string& key, const char* type) {
    auto* store = engine::KeyValueStore::getInstance();
    store->deleteValueForKey(key);
    store->keepCopyAside("the value of \"" + engine::excerpt(key) + "\" is not " + type +
                         " and is replaced by its default");
}

// What a typed getter returns for the deciphered text: the value the whole of it is, or the
// default (stored back) when it is missing, undecipherable or damaged.
template <class T, class Parse, class StoreDefault>
T typedValue(const std::string& key, const std::string& text, T def, const QxUserDefault::Callback& cb, Parse parse,
             const char* type, StoreDefault storeDefault) {
    if (!text.empty()) {
        if (std::optional<T> v = parse(text)) {
            if (cb) cb(true);
            return *v;
        }
        beforeDamagedDefault(key, type);
    } else {
        beforeDefault(key);
    }
    if (cb) cb(false);
    storeDefault();
    return def;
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

bool QxUserDefault::getBoolForKey(const std::string& key, bool def, const Callback& cb) {
    return typedValue(key, readText(key, nullptr), def, cb, wholeBool, "0 or 1", [&] { setBoolForKey(key, def); });
}

int QxUserDefault::getIntegerForKey(const std::string& key, int def, const Callback& cb) {
    const std::string defText = intText(def);
    return typedValue(key, readText(key, &defText), def, cb, wholeInt, "a whole number",
                      [&] { setIntegerForKey(key, def); });
}

float QxUserDefault::getFloatForKey(const std::string& key, float def, const Callback& cb) {
    const std::string defText = floatText(def);
    return typedValue(key, readText(key, &defText), def, cb, wholeFloat, "a number", [&] { setFloatForKey(key, def); });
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
