// Preloaded into the program by a test (LD_PRELOAD): every rename onto a path that ends with
// $VELLORA_FAIL_RENAME_TO fails with ENOSPC, as on a disk that is full, so the program's own
// handling of a save that cannot be made is seen from outside.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char* suffix = std::getenv("VELLORA_FAIL_RENAME_TO");
    if (suffix && *suffix && to) {
        const size_t n = std::strlen(to), m = std::strlen(suffix);
        if (n >= m && std::strcmp(to + n - m, suffix) == 0) {
            errno = ENOSPC;
            return -1;
        }
    }
    return real ? real(from, to) : (errno = ENOSYS, -1);
}
