#include "engine/core/KeyValueStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
constexpr const char* kFileName = "settings.json";

// JSON text is UTF-8: a string that is not could be read (the parser takes its bytes as they
// are) but never written back as valid JSON.
bool isUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, cp = c & 0x1Fu;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, cp = c & 0x0Fu;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, cp = c & 0x07u;
        else
            return false;
        if (s.size() - i < len)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past Unicode's last.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}
} // namespace

KeyValueStore* KeyValueStore::getInstance() {
    static KeyValueStore store;
    return &store;
}

std::string KeyValueStore::defaultDataDir() {
    // Built from C strings in one place: GCC 12 at -O3 warns falsely (-Wrestrict) about
    // short string assignments and concatenations here.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (xdg && xdg[0] == '/')
        return std::string(xdg).append("/vellora");
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir && pw->pw_dir[0] ? pw->pw_dir : ".";
    }
    return std::string(home).append("/.local/share/vellora");
}

bool KeyValueStore::open(const std::string& dataDir, bool saving) {
    if (isOpen())
        close();
    saving_ = saving;
    saveFailing_ = false;
    saveError_.clear();
    readError_.clear();
    copiedAside_ = false;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir, ec)) {
        log("settings: cannot make the data folder " + shownPath(dataDir) +
            "; settings will not be saved (choose a folder you can write with --data-dir)");
        return false;
    }
    path_ = (fs::path(dataDir) / kFileName).string();
    setAside_.clear();
    // A write cut short leaves its temporary file; the real file was never touched. (Not
    // while another copy owns the folder: those may be its writes in progress.)
    if (saving_) {
        removeTornWrites(path_);
        if (const std::string target = saveTargetOf(path_); target != path_)
            removeTornWrites(target);
    }

    std::map<std::string, std::string> pending;
    pending.swap(map_);
    bool hadPending = !pending.empty();
    load();
    for (auto& [k, v] : pending)
        map_[k] = std::move(v);
    dirty_ = hadPending;
    return true;
}

KeyValueStore::FileRead KeyValueStore::readFile(const std::string& path, std::map<std::string, std::string>& out,
                                                std::string& whyNot, std::string* leftOut) {
    if (leftOut)
        leftOut->clear();
    std::string data;
    switch (readKeptFile(path, kMaxFileBytes, data, whyNot)) {
    case KeptFileRead::Missing: out.clear(); return FileRead::Ok;
    case KeptFileRead::Refused: return FileRead::Damaged;
    case KeptFileRead::Unreadable: return FileRead::Unreadable;
    case KeptFileRead::Ok: break;
    }
    // RapidJSON reads a zero byte as the end of the text and would drop what follows it,
    // which the next save would then overwrite.
    if (data.find('\0') != std::string::npos) {
        whyNot = "is not valid JSON (it holds a zero byte)";
        return FileRead::Damaged;
    }
    // Iterative: a deeply nested file would overflow the stack of the recursive parser.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(data.c_str(), data.size());
    if (doc.HasParseError()) {
        whyNot = std::string("is not valid JSON (") + rapidjson::GetParseError_En(doc.GetParseError()) + ")";
        return FileRead::Damaged;
    }
    if (!doc.IsObject()) {
        whyNot = "is not a JSON object";
        return FileRead::Damaged;
    }
    std::map<std::string, std::string> loaded;
    std::map<std::string, int> seen; // how often each key comes
    size_t notText = 0;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        if (!it->value.IsString()) {
            whyNot = "holds a value that is not a string";
            return FileRead::Damaged;
        }
        std::string key(it->name.GetString(), it->name.GetStringLength());
        std::string value(it->value.GetString(), it->value.GetStringLength());
        if (!isUtf8(key) || !isUtf8(value)) {
            ++notText;
            continue;
        }
        if (++seen[key] == 1)
            loaded[std::move(key)] = std::move(value);
    }
    size_t twice = 0;
    std::string firstTwice;
    for (const auto& [key, count] : seen)
        if (count > 1) {
            loaded.erase(key);
            if (twice++ == 0)
                firstTwice = key;
        }
    if (leftOut) {
        if (notText > 0)
            *leftOut = std::to_string(notText) + (notText == 1 ? " entry is" : " entries are") + " not valid UTF-8 text";
        if (twice > 0)
            *leftOut += std::string(leftOut->empty() ? "" : " and ") +
                        (twice == 1 ? "the key \"" + excerpt(firstTwice) + "\" comes more than once"
                                    : std::to_string(twice) + " keys come more than once (the first: \"" +
                                          excerpt(firstTwice) + "\")");
    }
    out = std::move(loaded);
    return FileRead::Ok;
}

bool KeyValueStore::load() {
    std::map<std::string, std::string> loaded;
    std::string why, leftOut;
    switch (readFile(path_, loaded, why, &leftOut)) {
    case FileRead::Damaged: setAside(why); return false;
    case FileRead::Unreadable:
        // Not damaged, only out of reach now: it stays as it is, and nothing is written over it.
        readError_ = shownPath(path_) + " " + why;
        log("settings: " + readError_ + "; this run keeps its progress in memory and saves none of it" +
            (saving_ ? "" : " (another copy of the game owns it)"));
        saving_ = false;
        return false;
    case FileRead::Ok: break;
    }
    map_ = std::move(loaded);
    // The rest is read; the file as it was is kept, as for a value that cannot be deciphered.
    if (!leftOut.empty())
        keepCopyAside(leftOut + "; left out");
    return true;
}

void KeyValueStore::setAside(const std::string& why) {
    if (!saving_) {
        log("settings: " + shownPath(path_) + " " + why + "; starting from empty settings (another copy of the game owns it)");
        return;
    }
    // Never over an earlier one: each bad file may be all that is left of a player's progress.
    std::string target = setFileAside(path_);
    if (target.empty()) {
        log("settings: " + shownPath(path_) + " " + why + " and cannot be moved aside; starting from empty settings");
        return;
    }
    setAside_ = target;
    log("settings: " + shownPath(path_) + " " + why + "; moved aside to " + shownPath(target) +
        ", starting from empty settings");
}

void KeyValueStore::close() {
    flush();
    map_.clear();
    path_.clear();
    dirty_ = false;
    saving_ = true;
}

std::string KeyValueStore::getStringForKey(const std::string& key) const { return getStringForKey(key, ""); }

std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& def) const {
    auto it = map_.find(key);
    return it == map_.end() ? def : it->second;
}

void KeyValueStore::setStringForKey(const std::string& key, const std::string& value) {
    // What the store writes is always valid JSON.
    if (!isUtf8(key) || !isUtf8(value)) {
        logOnce("settings: refused a value that is not valid UTF-8 text (key \"" + excerpt(key) + "\")");
        return;
    }
    auto [it, inserted] = map_.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value)
            return;
        it->second = value;
    }
    dirty_ = true;
}

void KeyValueStore::deleteValueForKey(const std::string& key) {
    if (map_.erase(key))
        dirty_ = true;
}

bool KeyValueStore::hasKey(const std::string& key) const { return map_.count(key) != 0; }

bool KeyValueStore::flush() {
    if (!dirty_ || !isOpen() || !saving_)
        return true;
    if (beforeWrite_)
        beforeWrite_();

    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buf);
    writer.StartObject();
    for (const auto& [k, v] : map_) {
        writer.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
        writer.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    }
    writer.EndObject();

    std::string data(buf.GetString(), buf.GetSize());
    data += '\n';
    std::string error;
    if (!writeFileAtomically(saveTargetOf(path_), data, &error)) {
        // Retried by every later flush, quietly: one line says it started failing.
        if (!saveFailing_)
            log("settings: cannot save " + shownPath(path_) + " (" + error + "); will keep trying");
        saveFailing_ = true;
        saveError_ = error;
        return false;
    }
    if (saveFailing_)
        log("settings: " + shownPath(path_) + " is saved again");
    saveFailing_ = false;
    saveError_.clear();
    dirty_ = false;
    return true;
}

void KeyValueStore::keepCopyAside(const std::string& why) {
    if (copiedAside_)
        return;
    copiedAside_ = true;
    std::error_code ec;
    if (!isOpen() || !saving_ || !fs::exists(path_, ec)) {
        log("settings: " + why);
        return;
    }
    std::string copy = copyFileAside(path_);
    log("settings: " + why +
        (copy.empty() ? "; the file could not be copied aside" : "; the file as it was is kept in " + shownPath(copy)));
}

void KeyValueStore::clearForTests() {
    map_.clear();
    path_.clear();
    setAside_.clear();
    dirty_ = false;
    saving_ = true;
    saveFailing_ = false;
    saveError_.clear();
    readError_.clear();
    copiedAside_ = false;
}

} // namespace engine
