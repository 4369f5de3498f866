#pragma once
// The settings store: key-value strings in a file in the player's data folder. No written
// value is ever lost: every frame that changed something ends with the whole store written
// to a temporary file, synced, and renamed over the old one. A file that was read whole and
// found damaged is moved aside (settings.json.corrupt-<unix time>, numbered when taken),
// logged, and the store starts empty. A file that cannot be opened or read at this moment (an
// I/O error, no permission) is not damaged: it is never moved and never written over; the
// store says so once and runs without saving, keeping what it has in memory. A temporary file
// left by a write that was cut short is removed. Only a regular file of at most kMaxFileBytes
// is read: a pipe, a device or a folder at that path is set aside too, so it can neither hang
// the game nor exhaust its memory. A settings.json that is a link is saved through the link.
#include <functional>
#include <map>
#include <string>

namespace engine {

class KeyValueStore {
public:
    static KeyValueStore* getInstance();

    // Far above any real store (a few hundred bytes), far below what would hurt.
    static constexpr size_t kMaxFileBytes = 4 << 20;

    // Opens (or creates) the store in this folder; creates the folder if needed. Values set
    // while no file was open are kept over the file's (they are newer). False when the
    // folder cannot be made; the store then lives in memory only. Without saving (another
    // copy of the game holds the folder) the file is read and never written, moved or
    // cleaned up after: it is the other copy's.
    bool open(const std::string& dataDir, bool saving = true);
    bool isSaving() const { return saving_; }
    // Why the file could not be read when the store was opened (its name and the error), so
    // that nothing is saved in this run; "" when it was read (or there was none).
    const std::string& readError() const { return readError_; }
    bool isOpen() const { return !path_.empty(); }
    // Where the last unreadable file was set aside ("" when none).
    const std::string& setAsidePath() const { return setAside_; }
    const std::string& filePath() const { return path_; }
    void close(); // flushes, then forgets the values (open() reads them back)

    std::string getStringForKey(const std::string& key) const; // "" when missing
    std::string getStringForKey(const std::string& key, const std::string& def) const;
    // Keys and values are UTF-8 text (what JSON holds); anything else is refused and logged.
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key) const;
    // Writes now if anything changed; true on success (or nothing to do, or no file open).
    // A failed write stays pending and is tried again by the next flush.
    // A save that keeps failing is logged once, and once more when it works again.
    bool flush();
    bool isSaveFailing() const { return saveFailing_; }
    // Why the last save failed ("" after one that worked).
    const std::string& saveError() const { return saveError_; }
    // Called as each write of the file begins (a harness that kills the game mid-save learns
    // what the write holds); none by default.
    void setBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }
    // Copies the file as it is on disk aside (as an unreadable one would be), once per open:
    // the game is about to replace a value in it that it could not make sense of. why goes
    // to the log.
    void keepCopyAside(const std::string& why);
    bool isDirty() const { return dirty_; }
    const std::map<std::string, std::string>& entries() const { return map_; }
    void clearForTests();

    // Reads a settings file as open() would: Ok with its entries (none when there is no
    // file), or what is wrong with it, in whyNot. An entry whose key or value is not valid
    // UTF-8 is left out (JSON could not hold it when written back), and so is a key the file
    // holds twice (which of the two is the player's cannot be told); leftOut then says what
    // was left out ("" when nothing was).
    enum class FileRead { Ok, Damaged, Unreadable };
    static FileRead readFile(const std::string& path, std::map<std::string, std::string>& out, std::string& whyNot,
                             std::string* leftOut = nullptr);

    // The standard data folder: $XDG_DATA_HOME/vellora, else ~/.local/share/vellora.
    static std::string defaultDataDir();

private:
    std::map<std::string, std::string> map_;
    bool load();
    void setAside(const std::string& why);
    std::string path_;
    std::string setAside_;
    bool dirty_ = false;
    bool saving_ = true;
    bool saveFailing_ = false;
    std::string saveError_;
    std::string readError_;
    bool copiedAside_ = false;
    std::function<void()> beforeWrite_;
};

} // namespace engine
