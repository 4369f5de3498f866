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
    copiedAside_ = false;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir, ec)) {
        log("settings: cannot make the data folder " + dataDir +
            "; settings will not be saved (choose a folder you can write with --data-dir)");
        return false;
    }
    path_ = (fs::path(dataDir) / kFileName).string();
    setAside_.clear();
    // A write cut short leaves its temporary file; the real file was never touched. (Not
    // while another copy owns the folder: those may be its writes in progress.)
    if (saving_)
        removeTornWrites(path_);

    std::map<std::string, std::string> pending;
    pending.swap(map_);
    bool hadPending = !pending.empty();
    load();
    for (auto& [k, v] : pending)
        map_[k] = std::move(v);
    dirty_ = hadPending;
    return true;
}

bool KeyValueStore::readFile(const std::string& path, std::map<std::string, std::string>& out,
                             std::string& whyNot, size_t* leftOut) {
    if (leftOut)
        *leftOut = 0;
    std::string data;
    switch (readKeptFile(path, kMaxFileBytes, data, whyNot)) {
    case KeptFileRead::Missing: out.clear(); return true;
    case KeptFileRead::Refused: return false;
    case KeptFileRead::Ok: break;
    }
    // RapidJSON reads a zero byte as the end of the text and would drop what follows it,
    // which the next save would then overwrite.
    if (data.find('\0') != std::string::npos) {
        whyNot = "is not valid JSON (it holds a zero byte)";
        return false;
    }
    // Iterative: a deeply nested file would overflow the stack of the recursive parser.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(data.c_str(), data.size());
    if (doc.HasParseError()) {
        whyNot = std::string("is not valid JSON (") + rapidjson::GetParseError_En(doc.GetParseError()) + ")";
        return false;
    }
    if (!doc.IsObject()) {
        whyNot = "is not a JSON object";
        return false;
    }
    std::map<std::string, std::string> loaded;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        if (!it->value.IsString()) {
            whyNot = "holds a value that is not a string";
            return false;
        }
        std::string key(it->name.GetString(), it->name.GetStringLength());
        std::string value(it->value.GetString(), it->value.GetStringLength());
        if (!isUtf8(key) || !isUtf8(value)) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        loaded[std::move(key)] = std::move(value);
    }
    out = std::move(loaded);
    return true;
}

bool KeyValueStore::load() {
    std::map<std::string, std::string> loaded;
    std::string why;
    size_t leftOut = 0;
    if (!readFile(path_, loaded, why, &leftOut)) {
        setAside(why);
        return false;
    }
    map_ = std::move(loaded);
    // The rest is read; the file as it was is kept, as for a value that cannot be deciphered.
    if (leftOut > 0)
        keepCopyAside(std::to_string(leftOut) + (leftOut == 1 ? " entry is" : " entries are") +
                      " not valid UTF-8 text; left out");
    return true;
}

void KeyValueStore::setAside(const std::string& why) {
    if (!saving_) {
        log("settings: " + path_ + " " + why + "; starting from empty settings (another copy of the game owns it)");
        return;
    }
    // Never over an earlier one: each bad file may be all that is left of a player's progress.
    std::string target = setFileAside(path_);
    if (target.empty()) {
        log("settings: " + path_ + " " + why + " and cannot be moved aside; starting from empty settings");
        return;
    }
    setAside_ = target;
    log("settings: " + path_ + " " + why + "; moved aside to " + target + ", starting from empty settings");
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
    if (!writeFileAtomically(path_, data, &error)) {
        // Retried by every later flush, quietly: one line says it started failing.
        if (!saveFailing_)
            log("settings: cannot save " + path_ + " (" + error + "); will keep trying");
        saveFailing_ = true;
        saveError_ = error;
        return false;
    }
    if (saveFailing_)
        log("settings: " + path_ + " is saved again");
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
    log("settings: " + why + (copy.empty() ? "; the file could not be copied aside" : "; the file as it was is kept in " + copy));
}

void KeyValueStore::clearForTests() {
    map_.clear();
    path_.clear();
    setAside_.clear();
    dirty_ = false;
    saving_ = true;
    saveFailing_ = false;
    saveError_.clear();
    copiedAside_ = false;
}

} // namespace engine
