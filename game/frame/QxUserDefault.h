#pragma once
// The preferences store: every persistent value of the game, typed at this interface and
// kept enciphered (key and value) in the engine's settings store.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

class QxUserDefault {
public:
    using Callback = std::function<void(bool)>;

    static std::shared_ptr<QxUserDefault> getInstance();

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);
    void removeValue(const std::string& key);

    // Each getter calls the callback once, with true when a stored value was read. A missing
    // or undecipherable entry returns the default and stores it (a missing int, float or
    // string entry reads back as its own default and is left alone). So does an entry whose
    // text is not wholly of its type (a bool other than "0" or "1", an int with anything
    // after its digits), once the file that holds it is copied aside.
    bool getBoolForKey(const std::string& key, bool def, const Callback& cb = {});
    int getIntegerForKey(const std::string& key, int def, const Callback& cb = {});
    float getFloatForKey(const std::string& key, float def, const Callback& cb = {});
    std::string getStringForKey(const std::string& key, const std::string& def, const Callback& cb = {});

    // Checks the store against the keys the game uses: an entry whose key does not decipher
    // to one of them (nor is one of them as plain text, as an old build wrote) cannot be
    // read by the game, so the file as it is on disk is copied aside (once, logged once) and
    // the entry is left out, never to be written back. Returns how many were left out.
    int keepOnlyEntriesOf(const std::vector<std::string>& keys);

    // Every entry that deciphers, by plain key (the dump and support tools).
    std::map<std::string, std::string> plainEntries() const;

private:
    // The deciphered text stored for key; engineDefault is what a missing entry reads as.
    std::string readText(const std::string& key, const std::string* engineDefault) const;
    void writeText(const std::string& key, const std::string& text);
};

} // namespace game
