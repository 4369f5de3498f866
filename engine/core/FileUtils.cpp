/*
 * Turns resource names into paths on disk and reads the files behind them. Reading and existence
 * checks both go through fullPathForFilename, so they agree on which file a name means.
 * whereLooked and notAFile walk the same folders in the same order to explain a failed lookup, so
 * a change to the search order must be made in all three. Results are not cached: a new root or
 * search path counts from the next call.
 */
#include "engine/core/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"

namespace engine {

namespace {

bool isFile(const std::string& path) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string join(const std::string& dir, const std::string& name) {
    // With no folder the name stays relative to the working directory.
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// A name that climbs out of its folder could reach any file on the machine.
bool hasParentSegment(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        // Whole segments are compared: "a/../b" is refused, while "a..b" passes.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::setResourceRoot(const std::string& dir) { root_ = dir; }

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) { searchPaths_ = paths; }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (hasParentSegment(name)) {
        logOnce("FileUtils: refused a file name with '..': " + name);
        return {};
    }
    const bool absolute = name.front() == '/';
    if (!absolute) {
        for (const std::string& sp : searchPaths_) {
            // With root "res" and search path "hd", "a.png" is tried as "res/hd/a.png", then as
            // "res/a.png". A search path starting with '/' ignores the root.
            const std::string dir = (!sp.empty() && sp.front() == '/') ? sp : join(root_, sp);
            std::string candidate = join(dir, name);
            if (isFile(candidate)) return candidate;
        }
        std::string candidate = join(root_, name);
        if (isFile(candidate)) return candidate;
        return {};
    }
    return isFile(name) ? name : std::string();
}

std::string FileUtils::whereLooked(const std::string& name) const {
    std::vector<std::string> dirs;
    if (name.empty() || name.front() != '/') {
        for (const std::string& sp : searchPaths_) dirs.push_back((!sp.empty() && sp.front() == '/') ? sp : join(root_, sp));
        if (!root_.empty()) dirs.push_back(root_);
    }
    // No folders are searched for an absolute name, so the name itself is the answer.
    if (dirs.empty()) return root_.empty() && (name.empty() || name.front() != '/') ? "no resource folder is set" : name;
    std::string out;
    for (size_t i = 0; i < dirs.size(); ++i)
        out += (i == 0 ? "" : i + 1 == dirs.size() ? " and " : ", ") + dirs[i];
    return out;
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

// Meant for a name that fullPathForFilename did not find. The kinds are told apart by elimination,
// so a regular file would fall through to the last one.
std::string FileUtils::notAFile(const std::string& name) const {
    if (name.empty() || hasParentSegment(name)) return {};
    std::vector<std::string> candidates;
    if (name.front() == '/') {
        candidates.push_back(name);
    } else {
        for (const std::string& sp : searchPaths_)
            candidates.push_back(join((!sp.empty() && sp.front() == '/') ? sp : join(root_, sp), name));
        candidates.push_back(join(root_, name));
    }
    for (const std::string& path : candidates) {
        std::error_code ec;
        const auto st = std::filesystem::status(path, ec);
        // A status that could not be read counts as not existing, and the next candidate is tried.
        if (!std::filesystem::exists(st)) continue;
        namespace fs = std::filesystem;
        return path + (fs::is_directory(st) ? " is a folder"
                       : fs::is_fifo(st)    ? " is a pipe"
                       : fs::is_character_file(st) || fs::is_block_file(st) ? " is a device"
                                                                           : " is a socket") +
               ", not a file";
    }
    return {};
}

std::optional<std::string> FileUtils::readFile(const std::string& name) const {
    const std::string path = fullPathForFilename(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only the input stream is checked. An empty file sets the fail bit on ss, because nothing was
    // inserted, yet it must give an empty string and not nullopt.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

// A missing file and an empty one look the same here; readFile tells them apart.
std::string FileUtils::getStringFromFile(const std::string& name) const { return readFile(name).value_or(""); }

} // namespace engine
