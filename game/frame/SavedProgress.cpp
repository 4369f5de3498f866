/*
 * Reads single values straight from a settings file on disk, leaving the running store alone, so
 * that another copy's progress or language can be looked at first. The store changes in one place,
 * where a larger "completed" is written through the preferences and flushed at once.
 */
#include "game/frame/SavedProgress.h"

#include <charconv>
#include <map>

#include "engine/base/Log.h"
#include "engine/core/KeyValueStore.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxEncryption.h"
#include "game/frame/QxUserDefault.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {
// The whole deciphered value of key in the file at path, as an int in [min, max].
bool storedInt(const std::string& path, const char* key, int min, int max, int& out) {
    std::map<std::string, std::string> entries;
    std::string whyNot;
    if (engine::KeyValueStore::readFile(path, entries, whyNot) != engine::KeyValueStore::FileRead::Ok) return false;
    // Keys in the file are enciphered as well, so the plain name is enciphered and then looked up.
    const auto it = entries.find(QxEncryption::encryptString(key));
    if (it == entries.end()) return false;
    const std::string text = QxEncryption::decryptString(it->second);
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    // from_chars stops at the first character it cannot use, so "12x" fails on p == end. By then
    // out may already be overwritten, so it counts only when this returns true.
    return !text.empty() && ec == std::errc() && p == end && out >= min && out <= max;
}
} // namespace

int completedInFile(const std::string& path) {
    int completed = 0;
    return storedInt(path, "completed", 0, GameDirector::kLevelCount, completed) ? completed : -1;
}

bool keepLargerCompleted(const std::string& otherPath) {
    const int other = completedInFile(otherPath);
    auto prefs = QxUserDefault::getInstance();
    const int own = prefs->getIntegerForKey("completed", 0);
    // An unreadable file gives -1, which loses to a stored 0. With 7 against 5 the value rises;
    // equal values write nothing.
    if (other <= own) return false;
    engine::logInfo("progress saved by another copy of the game is kept: completed " + std::to_string(other) +
                    " over " + std::to_string(own));
    prefs->setIntegerForKey("completed", other);
    engine::KeyValueStore::getInstance()->flush();
    return true;
}

std::string storedLanguageFont(const std::string& path) {
    int language = LANG_ENGLISH;
    // A number out of range is already in language when storedInt fails, so it is reset before the
    // cast.
    if (!storedInt(path, "qx_lang", 0, kLanguageCount - 1, language)) language = LANG_ENGLISH;
    return QxLanguage::getFontName(static_cast<lang_type>(language));
}

} // namespace game
