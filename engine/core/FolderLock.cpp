#include "engine/core/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/AtomicFile.h"
#include "engine/core/FileCalls.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
enum class Got { Locked, Taken, Failed };

Got lockExclusive(int fd) {
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Got::Locked;
    return errno == EWOULDBLOCK ? Got::Taken : Got::Failed;
}

// The lock file, opened only as the regular file it must be: never through a link (a link
// to /dev/zero or to another user's file), never waiting (a pipe), never a terminal.
// Close-on-exec: a program the game starts must not hold the folder after the game ends.
// -1 with why when it cannot be used; wrongKind then says whether something that is no lock
// file stands there (a link, a folder, a pipe), which may be set aside, or the file cannot be
// opened at this moment (an I/O error, no permission), and is left as it is.
int openLockFile(const std::string& path, std::string& why, bool& wrongKind) {
    wrongKind = false;
    int fd;
    do
        fd = io::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        wrongKind = errno == ELOOP || errno == EISDIR || errno == ENXIO;
        why = errno == ELOOP    ? std::string("is a link")
              : errno == EISDIR ? std::string("is a folder")
              : errno == ENXIO  ? std::string("is a socket")
                                : std::string("cannot be opened (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot be examined (") + std::strerror(errno) + ")";
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        wrongKind = true;
        why = S_ISFIFO(st.st_mode) ? "is a pipe" : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "is a device" : "is not a file";
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

FolderLock::Result FolderLock::acquire(const std::string& dir) {
    release();
    why_.clear();
    const std::string folder = dir.empty() ? "." : dir;
    const std::string path = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + kFileName;

    // The folder's own lock first: nothing anyone leaves in the folder can stand in its way.
    std::string folderWhy;
    int fd;
    do
        fd = io::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        folderWhy = std::strerror(errno);
    } else {
        switch (lockExclusive(fd)) {
        case Got::Locked: folderFd_ = fd; break;
        case Got::Taken: ::close(fd); return Result::Taken;
        case Got::Failed:
            folderWhy = std::strerror(errno);
            ::close(fd);
            break;
        }
    }

    // Then the lock file, which an earlier build of the game may be holding.
    std::string fileWhy;
    bool setAsideWorthTrying = false;
    fd = openLockFile(path, fileWhy, setAsideWorthTrying);
    if (fd >= 0) {
        switch (lockExclusive(fd)) {
        case Got::Locked: fileFd_ = fd; return Result::Held;
        case Got::Taken:
            ::close(fd);
            release();
            return Result::Taken;
        case Got::Failed:
            fileWhy = std::string("cannot be locked (") + std::strerror(errno) + ")";
            ::close(fd);
            break;
        }
    }
    const std::string lockFile = std::string(kFileName) + " ";
    if (folderFd_ < 0) {
        why_ = "the folder cannot be locked (" + folderWhy + ") and " + lockFile + fileWhy;
        return Result::Unavailable;
    }
    // Only this copy is in the folder now, so the unusable file can be moved out of the way.
    std::error_code ec;
    const bool there = fs::exists(fs::symlink_status(path, ec));
    if (!there) // it could not be made (a read-only folder): the saves will say what is wrong
        return Result::Held;
    // A lock file that cannot be opened now is no damaged one: it stays where it is.
    std::string aside = setAsideWorthTrying ? setFileAside(path) : "";
    if (aside.empty()) {
        why_ = lockFile + fileWhy + (setAsideWorthTrying ? " and cannot be moved aside" : "") +
               "; the folder's own lock keeps other copies out";
        return Result::Held;
    }
    why_ = lockFile + fileWhy + "; moved aside to " + shownPath(aside);
    std::string freshWhy;
    bool freshWrong = false;
    fd = openLockFile(path, freshWhy, freshWrong);
    if (fd >= 0 && lockExclusive(fd) == Got::Locked) {
        fileFd_ = fd;
    } else {
        if (fd >= 0)
            ::close(fd);
        why_ += "; the folder's own lock keeps other copies out";
    }
    return Result::Held;
}

void FolderLock::release() {
    // Closing the last descriptor lets a lock go.
    for (int* fd : {&fileFd_, &folderFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

} // namespace engine
