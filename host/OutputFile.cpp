/*
 * Tests whether a path can take a run's output, and writes text to it. Both checks end in the same
 * access test and give back a phrase for the caller's message. The write does not call them, so it
 * can still fail after a check found nothing.
 */
#include "host/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/AtomicFile.h"

namespace host {

namespace fs = std::filesystem;

namespace {
std::string notWritable(const fs::path& p, const char* what) {
    // A folder needs search permission as well as write, since files are made inside it.
    if (::access(p.c_str(), W_OK | (fs::is_directory(p) ? X_OK : 0)) == 0) return "";
    return std::string(what) + " (" + std::strerror(errno) + ")";
}
} // namespace

std::string outputProblem(const std::string& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (fs::exists(st)) {
        if (fs::is_regular_file(st)) return notWritable(file, "cannot be written");
        return fs::is_directory(st)                                  ? "is a folder"
               : fs::is_fifo(st)                                     ? "is a pipe, not a file"
               : fs::is_character_file(st) || fs::is_block_file(st) ? "is a device, not a file"
                                                                     : "is not a file";
    }
    const fs::path folder = fs::path(file).parent_path();
    // A bare name such as "out.txt" has an empty parent and is checked against "." below.
    if (!folder.empty() && !fs::is_directory(folder, ec)) return "is in a folder that does not exist";
    return notWritable(folder.empty() ? fs::path(".") : folder, "is in a folder that cannot be written");
}

std::string outputFolderProblem(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) return ec ? "cannot be made (" + ec.message() + ")" : "is not a folder";
    return notWritable(dir, "cannot be written");
}

bool writeOutput(const std::string& file, const std::string& text, std::string& why) {
    // umask can only be read by setting it, so the old value is put back at once: 022 gives mode
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return engine::writeFileAtomically(file, text, &why, 0666 & ~mask);
}

} // namespace host
