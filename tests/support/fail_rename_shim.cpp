// Preloaded into the program by a test (LD_PRELOAD), so the program's own handling of a file
// it cannot save or read is seen from outside:
// - every rename onto a path that ends with $VELLORA_FAIL_RENAME_TO fails with ENOSPC, as on
//   a disk that is full;
// - every open for reading of a path that ends with $VELLORA_FAIL_READ_OF fails with EIO, as
//   on a failing disk;
// - every write to a file whose path ends with $VELLORA_FAIL_WRITE_TO fails with ENOSPC.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {
bool endsWithEnv(const char* path, const char* name) {
    const char* suffix = std::getenv(name);
    if (!suffix || !*suffix || !path) return false;
    const size_t n = std::strlen(path), m = std::strlen(suffix);
    return n >= m && std::strcmp(path + n - m, suffix) == 0;
}

using Open = int (*)(const char*, int, ...);

int openThrough(const char* symbol, const char* path, int flags, va_list args) {
    const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
    if ((flags & O_ACCMODE) == O_RDONLY && !(flags & O_DIRECTORY) && endsWithEnv(path, "VELLORA_FAIL_READ_OF")) {
        errno = EIO;
        return -1;
    }
    return real ? real(path, flags, mode) : (errno = ENOSYS, -1);
}
} // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (endsWithEnv(to, "VELLORA_FAIL_RENAME_TO")) {
        errno = ENOSPC;
        return -1;
    }
    return real ? real(from, to) : (errno = ENOSYS, -1);
}

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = openThrough("open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = openThrough("open64", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (std::getenv("VELLORA_FAIL_WRITE_TO")) {
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            if (endsWithEnv(path, "VELLORA_FAIL_WRITE_TO")) {
                errno = ENOSPC;
                return -1;
            }
        }
    }
    return real ? real(fd, data, size) : (errno = ENOSYS, -1);
}
