#include "engine/core/AtomicFile.h"

#include "engine/core/FileCalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

namespace {
// EINTR means a signal came first: the call is made again.
template <class F>
auto again(F call) {
    for (;;) {
        auto rc = call();
        if (rc >= 0 || errno != EINTR)
            return rc;
    }
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = again([&] { return io::write(fd, data, size); });
        if (n < 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Once the data is synced a close has nothing left to lose: Linux lets the descriptor go
// even when close reports EINTR, and it must not be closed twice.
bool closeAfterSync(int fd) { return io::close(fd) == 0 || errno == EINTR; }

std::string asideName(const std::string& path) {
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec) || fs::is_symlink(target, ec); ++n)
        target = base + "-" + std::to_string(n);
    return target;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The folder is synced after a rename so that the new name itself survives a power cut.
bool syncFolder(const std::string& dir) {
    const char* name = dir.empty() ? "." : dir.c_str();
    int fd = again([&] { return io::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return false;
    const bool ok = again([&] { return io::fsync(fd); }) == 0;
    const int err = errno;
    closeAfterSync(fd); // nothing left to lose once synced, nothing to gain if not
    errno = err;
    return ok;
}

std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }
} // namespace

namespace {
unsigned long writesDone = 0;
} // namespace

unsigned long atomicWriteCount() { return writesDone; }

std::string atomicTempPath(const std::string& path) { return path + ".tmp"; }

void removeTornWrites(const std::string& path) {
    fs::path p(path);
    fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::string prefix = p.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0)
            fs::remove(it->path(), ec);
}

bool writeFileAtomically(const std::string& path, const std::string& data, std::string* errorOut, mode_t mode) {
    const std::string pattern = atomicTempPath(path) + "-XXXXXX";
    std::string tmp = pattern;
    const char* step = "create";
    // A fresh name on each try: a failed call may have written into the template.
    int fd = again([&] {
        tmp = pattern;
        return io::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600: settings are the player's own
    });
    bool ok = fd >= 0;
    if (ok && mode != 0600 && ::fchmod(fd, mode) != 0) {
        step = "create";
        ok = false;
    }
    if (ok) {
        step = "write";
        ok = writeAll(fd, data.data(), data.size());
    }
    if (ok) {
        step = "sync";
        ok = again([&] { return io::fsync(fd); }) == 0;
    }
    int err = errno;
    if (fd >= 0) {
        const bool closed = closeAfterSync(fd);
        if (ok && !closed) {
            step = "close";
            err = errno;
            ok = false;
        }
    }
    if (ok) {
        step = "rename";
        ok = again([&] { return io::rename(tmp.c_str(), path.c_str()); }) == 0;
        err = errno;
    }
    if (!ok) {
        // The temporary's name is left out: it differs on every try, and a save that keeps
        // failing must read the same each time.
        if (errorOut)
            *errorOut = std::string(step) + " failed: " + std::strerror(err);
        if (fd >= 0)
            ::unlink(tmp.c_str());
        return false;
    }
    // The new file is in place; until the folder is synced a power cut may still bring the
    // old one back, so the save counts as failed and is made again.
    if (!syncFolder(folderOf(path))) {
        if (errorOut)
            *errorOut = std::string("sync of the folder failed: ") + std::strerror(errno);
        return false;
    }
    ++writesDone;
    return true;
}

bool appendToFile(const std::string& path, const std::string& data, std::string* errorOut) {
    auto fail = [&](const char* step, int err) {
        if (errorOut)
            *errorOut = std::string(step) + " failed: " + std::strerror(err);
        return false;
    };
    // Non-blocking: a pipe put in the file's place must not hang the game.
    int fd = again([&] {
        return io::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    });
    if (fd < 0)
        return fail("open", errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        io::close(fd);
        if (errorOut)
            *errorOut = S_ISREG(st.st_mode) ? std::string("examining it failed: ") + std::strerror(err)
                                            : std::string("it is ") + kindOf(st.st_mode) + ", not a file";
        return false;
    }
    if (!writeAll(fd, data.data(), data.size())) {
        const int err = errno;
        // Cut a part-written text back off: the file keeps whole lines only.
        const bool cut = ::ftruncate(fd, st.st_size) == 0;
        io::close(fd);
        return fail(cut ? "write" : "write (and cutting it back)", err);
    }
    // Not synced: a log is not worth a wait on the disk for every line (progress is, and is
    // saved by writeFileAtomically). The text is the system's once written, so a close that
    // fails now (EINTR, or an error the write already reported) loses nothing.
    io::close(fd);
    return true;
}

std::string setFileAside(const std::string& path) {
    std::string target = asideName(path);
    std::error_code ec;
    fs::rename(path, target, ec);
    return ec ? std::string() : target;
}

std::string copyFileAside(const std::string& path) {
    std::string target = asideName(path);
    std::error_code ec;
    // skip_existing: never over a file that appeared since the name was chosen.
    if (!fs::copy_file(path, target, fs::copy_options::skip_existing, ec) || ec)
        return "";
    return target;
}

KeptFileRead readKeptFile(const std::string& path, size_t maxBytes, std::string& out, std::string& whyNot) {
    out.clear();
    // Non-blocking: opening a pipe for reading would otherwise wait for a writer for ever.
    int fd = again([&] { return io::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        if (errno == ENOENT)
            return KeptFileRead::Missing;
        // A socket cannot be opened at all; it is no file of the game's, whatever else fails.
        if (errno == ENXIO) {
            whyNot = "is a socket, not a file";
            return KeptFileRead::Refused;
        }
        whyNot = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return KeptFileRead::Unreadable;
    }
    auto give = [&](KeptFileRead result, std::string why) {
        whyNot = std::move(why);
        out.clear();
        ::close(fd);
        return result;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return give(KeptFileRead::Unreadable, std::string("cannot be examined (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode))
        return give(KeptFileRead::Refused, std::string("is ") + kindOf(st.st_mode) + ", not a file");
    const std::string tooLarge = "is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return give(KeptFileRead::Refused, tooLarge);
    // Read to the end, whatever the size said: the file may have grown since.
    char buf[65536];
    for (;;) {
        const ssize_t n = again([&] { return io::read(fd, buf, sizeof buf); });
        if (n < 0)
            return give(KeptFileRead::Unreadable, std::string("cannot be read (") + std::strerror(errno) + ")");
        if (n == 0)
            break;
        if (out.size() + static_cast<size_t>(n) > maxBytes)
            return give(KeptFileRead::Refused, tooLarge);
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return KeptFileRead::Ok;
}

std::string saveTargetOf(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
        return path;
    // Followed to its end (a link to a link, as many as the system would follow); a link to
    // nowhere leads to the file it names.
    fs::path at = fs::absolute(path, ec);
    std::error_code missing; // the end of a link to nowhere is not there: no error
    for (int hops = 0; !ec && hops < 40 && fs::is_symlink(fs::symlink_status(at, missing)); ++hops) {
        const fs::path to = fs::read_symlink(at, ec);
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    if (ec)
        return path;
    const fs::path target = fs::weakly_canonical(at, ec);
    return ec || target.empty() ? path : target.string();
}

std::string shownPath(const std::string& path) {
    bool plain = true;
    for (const char c : path)
        plain = plain && !(static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"');
    if (plain)
        return path;
    std::string out = "\"";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (u < 0x20 || u == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else
            out += c;
    }
    return out + "\"";
}

} // namespace engine
