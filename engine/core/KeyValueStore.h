#pragma once
// The settings store: key-value strings in a file in the player's data folder. No written
// value is ever lost: every frame that changed something ends with the whole store written
// to a temporary file, synced, and renamed over the old one. A file that cannot be read is
// moved aside (settings.json.corrupt-<unix time>, numbered when taken), logged, and the
// store starts empty. A temporary file left by a write that was cut short is removed.
#include <map>
#include <string>

namespace engine {

class KeyValueStore {
public:
    static KeyValueStore* getInstance();

    // Opens (or creates) the store in this folder; creates the folder if needed. Values set
    // while no file was open are kept over the file's (they are newer). False when the
    // folder cannot be made; the store then lives in memory only.
    bool open(const std::string& dataDir);
    bool isOpen() const { return !path_.empty(); }
    // Where the last unreadable file was set aside ("" when none).
    const std::string& setAsidePath() const { return setAside_; }
    const std::string& filePath() const { return path_; }
    void close(); // flushes, then forgets the values (open() reads them back)

    std::string getStringForKey(const std::string& key) const; // "" when missing
    std::string getStringForKey(const std::string& key, const std::string& def) const;
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key) const;
    // Writes now if anything changed; true on success (or nothing to do, or no file open).
    // A failed write stays pending and is tried again by the next flush.
    bool flush();
    bool isDirty() const { return dirty_; }
    const std::map<std::string, std::string>& entries() const { return map_; }
    void clearForTests();

    // The standard data folder: $XDG_DATA_HOME/vellora, else ~/.local/share/vellora.
    static std::string defaultDataDir();

private:
    std::map<std::string, std::string> map_;
    bool load();
    void setAside(const std::string& why);
    std::string path_;
    std::string setAside_;
    bool dirty_ = false;
};

} // namespace engine
