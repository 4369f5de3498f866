// The headless program under Node has no process control of Linux: the level solver's calls to
// it fail (the solver runs on the desktop; the browser build replays, it does not solve).
#include <cerrno>

extern "C" int prctl(int, ...) {
    errno = ENOSYS;
    return -1;
}
