#pragma once
// One copy of the game per data folder: the copy that starts first holds a lock on the
// folder for as long as it runs (the system lets it go when the process ends, however it
// ends), and a second copy learns that the folder is taken, so it can keep its hands off
// the first one's progress.
#include <string>

namespace engine {

class FolderLock {
public:
    enum class Result { Held, Taken, Unavailable };

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    // Takes the lock on dir (through dir/kFileName, which stays). Unavailable when the lock
    // file cannot be made (a read-only folder): nobody can hold it then.
    Result acquire(const std::string& dir);
    void release();
    bool held() const { return fd_ >= 0; }

    static constexpr const char* kFileName = "vellora.lock";

private:
    int fd_ = -1;
};

} // namespace engine
