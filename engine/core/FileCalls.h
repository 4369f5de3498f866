#pragma once
// The system calls that read and save the game's files (open, read, write, fsync, rename,
// close), in one place, so a test can watch the order in which a save makes them or make any
// one of them fail, as a full disk, a failing disk, a file the player cannot read or a signal
// would.
#include <cstddef>
#include <functional>

#include <sys/types.h>

namespace engine::io {

enum class Call { Open, Read, Write, Fsync, Rename, Close };
const char* callName(Call c);

// Each returns what the system call returns, with errno set on failure.
int open(const char* path, int flags, mode_t mode = 0);
int mkostemp(char* pathTemplate, int flags); // counts as an Open
ssize_t read(int fd, void* data, size_t size);
ssize_t write(int fd, const void* data, size_t size);
int fsync(int fd);
int rename(const char* from, const char* to);
int close(int fd);

// Called before each call is made, with its path (the file's, or the target of a rename;
// "" for calls on a descriptor) and its descriptor (-1 for calls on a path). A non-zero
// return makes the call fail with that errno without being made. None by default.
using Hook = std::function<int(Call, const char* path, int fd)>;
void setHook(Hook hook);

} // namespace engine::io
