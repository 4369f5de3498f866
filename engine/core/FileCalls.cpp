#include "engine/core/FileCalls.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace engine::io {

namespace {
Hook& hook() {
    static Hook h;
    return h;
}

// True when the hook says this call fails (errno is then set).
bool failed(Call c, const char* path, int fd) {
    if (!hook())
        return false;
    if (int err = hook()(c, path ? path : "", fd); err != 0) {
        errno = err;
        return true;
    }
    return false;
}
} // namespace

const char* callName(Call c) {
    switch (c) {
    case Call::Open: return "open";
    case Call::Read: return "read";
    case Call::Write: return "write";
    case Call::Fsync: return "fsync";
    case Call::Rename: return "rename";
    case Call::Close: return "close";
    }
    return "?";
}

int open(const char* path, int flags, mode_t mode) {
    return failed(Call::Open, path, -1) ? -1 : ::open(path, flags, mode);
}

int mkostemp(char* pathTemplate, int flags) {
    return failed(Call::Open, pathTemplate, -1) ? -1 : ::mkostemp(pathTemplate, flags);
}

ssize_t read(int fd, void* data, size_t size) {
    return failed(Call::Read, nullptr, fd) ? -1 : ::read(fd, data, size);
}

ssize_t write(int fd, const void* data, size_t size) {
    return failed(Call::Write, nullptr, fd) ? -1 : ::write(fd, data, size);
}

int fsync(int fd) { return failed(Call::Fsync, nullptr, fd) ? -1 : ::fsync(fd); }

int rename(const char* from, const char* to) { return failed(Call::Rename, to, -1) ? -1 : ::rename(from, to); }

int close(int fd) {
    // A close that fails still lets the descriptor go (as Linux does, even on EINTR), so the
    // seam closes it too: a failed close must never leak one.
    if (failed(Call::Close, nullptr, fd)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return ::close(fd);
}

void setHook(Hook h) { hook() = std::move(h); }

} // namespace engine::io
