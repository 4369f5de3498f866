#include "engine/core/FolderLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

FolderLock::Result FolderLock::acquire(const std::string& dir) {
    release();
    const std::string path = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + kFileName;
    // Close-on-exec: a program the game starts must not hold the folder after the game ends.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return taken ? Result::Taken : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Held;
}

void FolderLock::release() {
    if (fd_ < 0)
        return;
    ::close(fd_); // closing the last descriptor lets the lock go
    fd_ = -1;
}

} // namespace engine
