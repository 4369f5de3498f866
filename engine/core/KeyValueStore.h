#pragma once
// The settings store: key-value strings in a file in the player's data folder. No written
// value is ever lost: every frame that changed something ends with the whole store written
// to a temporary file, synced, and renamed over the old one. A file that cannot be read is
// moved aside (settings.json.bad-N), logged, and the store starts empty.
#include <map>
#include <string>

namespace engine {

class KeyValueStore {
public:
    static KeyValueStore* getInstance();

    // Opens (or creates) the store in this folder; creates the folder if needed.
    bool open(const std::string& dataDir);
    const std::string& filePath() const { return path_; }
    void close(); // flushes

    std::string getStringForKey(const std::string& key) const; // "" when missing
    std::string getStringForKey(const std::string& key, const std::string& def) const;
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key) const;
    // Writes now if anything changed; true on success (or nothing to do).
    bool flush();
    bool isDirty() const { return dirty_; }
    const std::map<std::string, std::string>& entries() const { return map_; }
    void clearForTests();

    // The standard data folder: $XDG_DATA_HOME/vellora, else ~/.local/share/vellora.
    static std::string defaultDataDir();

private:
    std::map<std::string, std::string> map_;
    std::string path_;
    bool dirty_ = false;
};

} // namespace engine
