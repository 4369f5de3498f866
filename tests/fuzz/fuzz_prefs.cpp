// The enciphered texts of the preferences store as read back from the settings file: any
// text deciphers or reads as missing, the typed getters take any stored text, and what the
// store writes reads back as written.
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/KeyValueStore.h"
#include "game/frame/QxEncryption.h"
#include "game/frame/QxUserDefault.h"

using game::QxEncryption;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::setLogQuiet(true);
    const std::string text(reinterpret_cast<const char*>(data), size);

    // As a cipher text: either empty or plain 7-bit text without a zero byte.
    std::string plain = QxEncryption::decryptString(text);
    for (char c : plain)
        if (c == 0 || static_cast<unsigned char>(c) >= 128) __builtin_trap();

    // As a plain text: what the store writes reads back up to its first zero byte.
    std::string clean = text.substr(0, text.find('\0'));
    bool ascii = true;
    for (char c : clean) ascii = ascii && static_cast<unsigned char>(c) < 128;
    if (ascii && QxEncryption::decryptString(QxEncryption::encryptString(clean)) != clean) __builtin_trap();

    // As a stored value under the game's keys, read by every typed getter.
    auto* store = engine::KeyValueStore::getInstance();
    store->clearForTests();
    auto prefs = game::QxUserDefault::getInstance();
    const char* keys[] = {"b", "i", "f", "s"};
    for (const char* k : keys) store->setStringForKey(QxEncryption::encryptString(k), text);
    store->setStringForKey(text, text);
    prefs->getBoolForKey("b", true);
    prefs->getIntegerForKey("i", 7);
    prefs->getFloatForKey("f", 0.5f);
    prefs->getStringForKey("s", "def");
    prefs->plainEntries();
    store->clearForTests();
    return 0;
}
