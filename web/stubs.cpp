// Linux calls that WebAssembly has no counterpart for. They fail as a system without them
// would, and their callers go on without: the solver's process control (the browser build
// replays, it does not solve), the picture loader's capture of libpng's complaints, and the
// loading of the sound library's own (a browser has no ALSA; emscripten's dlopen would stop
// the program instead of failing).
#include <cerrno>

extern "C" int prctl(int, ...) {
    errno = ENOSYS;
    return -1;
}

extern "C" int memfd_create(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}

extern "C" void* dlopen(const char*, int) { return nullptr; }

extern "C" void* dlsym(void*, const char*) { return nullptr; }
