#include "engine/core/AtomicFile.h"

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
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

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

void syncFolder(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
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

bool writeFileAtomically(const std::string& path, const std::string& data, std::string* errorOut) {
    std::string tmp = atomicTempPath(path) + "-XXXXXX";
    const char* step = "create";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600: settings are the player's own
    bool ok = fd >= 0;
    if (ok) {
        step = "write";
        ok = writeAll(fd, data.data(), data.size());
    }
    if (ok) {
        step = "sync";
        ok = ::fsync(fd) == 0;
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        step = "close";
        ok = false;
    }
    if (ok) {
        step = "rename";
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        int err = errno;
        // The temporary's name is left out: it differs on every try, and a save that keeps
        // failing must read the same each time.
        if (errorOut)
            *errorOut = std::string(step) + " failed: " + std::strerror(err);
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(fs::path(path).parent_path().string());
    ++writesDone;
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

KeptFileRead readKeptFile(const std::string& path, size_t maxBytes, std::string& out, std::string& whyRefused) {
    out.clear();
    // Non-blocking: opening a pipe for reading would otherwise wait for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return KeptFileRead::Missing;
        whyRefused = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return KeptFileRead::Refused;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        whyRefused = std::string("cannot be examined (") + std::strerror(errno) + ")";
        ::close(fd);
        return KeptFileRead::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        whyRefused = std::string("is ") + kindOf(st.st_mode) + ", not a file";
        ::close(fd);
        return KeptFileRead::Refused;
    }
    const std::string tooLarge = "is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        whyRefused = tooLarge;
        ::close(fd);
        return KeptFileRead::Refused;
    }
    // Read to the end, whatever the size said: the file may have grown since.
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            whyRefused = std::string("cannot be read (") + std::strerror(errno) + ")";
            ::close(fd);
            return KeptFileRead::Refused;
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            whyRefused = tooLarge;
            out.clear();
            ::close(fd);
            return KeptFileRead::Refused;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return KeptFileRead::Ok;
}

} // namespace engine
