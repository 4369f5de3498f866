#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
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

void syncFolder(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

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
        if (errorOut)
            *errorOut = std::string(step) + " " + tmp + ": " + std::strerror(err);
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(fs::path(path).parent_path().string());
    return true;
}

std::string setFileAside(const std::string& path) {
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec) || fs::is_symlink(target, ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    return ec ? std::string() : target;
}

} // namespace engine
