#pragma once
// One copy of the game per data folder: the copy that starts first holds a lock on the
// folder for as long as it runs (the system lets it go when the process ends, however it
// ends), and a second copy learns that the folder is taken, so it can keep its hands off
// the first one's progress.
//
// Two locks are taken, both by flock: one on the folder itself, which nothing put in the
// folder can block, and one on dir/kFileName, the lock earlier builds take. A lock file that
// cannot be used (a folder, a link, a pipe, another user's file) is set aside while the
// folder's lock is held, and a fresh one made; when that cannot be done either, the folder's
// lock alone holds the folder.
#include <string>

namespace engine {

class FolderLock {
public:
    // Held: this copy may save. Taken: another copy holds the folder. Unavailable: no lock
    // can be had (why() says why in a few words); then nobody may save, as for Taken.
    enum class Result { Held, Taken, Unavailable };

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    Result acquire(const std::string& dir);
    void release();
    bool held() const { return folderFd_ >= 0 || fileFd_ >= 0; }
    // What was wrong, for a log line: with Unavailable, why there is no lock; with Held, what
    // was done about a lock file that could not be used ("" when nothing was).
    const std::string& why() const { return why_; }

    static constexpr const char* kFileName = "vellora.lock";

private:
    int folderFd_ = -1, fileFd_ = -1;
    std::string why_;
};

} // namespace engine
