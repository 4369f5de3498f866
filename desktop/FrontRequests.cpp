/*
 * Lets a second start of the program reach the window of the first through a Unix socket in the
 * data folder. In the window's process, listen() binds the socket and starts a thread in serve(),
 * which checks the request line, parks the connection in waiting_, raises pending_ and calls
 * wake_. The window then sees take() return true and calls answered(), which replies and hangs up.
 * In the other process, askToComeToFront() sends the line and waits for that reply. mutex_ guards
 * waiting_ between the two threads.
 */
#include "desktop/FrontRequests.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace desktop {

namespace {
constexpr char kRequest[] = "vellora: to the front\n";
constexpr char kAnswer[] = "vellora: in front\n";
constexpr int kReadMillis = 1000;   // a caller that connects says its line at once
constexpr int kAnswerMillis = 5000; // the window answers within a few frames, even asleep

std::string lastError() { return std::strerror(errno); }

// A socket's address in dir. A path too long for an address is reached through the folder's
// descriptor instead (/proc/self/fd/N/...), which dirFd then holds open until the call is made.
bool addressIn(const std::string& dir, sockaddr_un& addr, int& dirFd, std::string& why) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string path = (std::filesystem::path(dir) / FrontRequests::kFileName).string();
    // sun_path has 108 bytes on Linux and the closing zero needs one: a path of 107 characters is
    // copied as it is, one of 108 goes through the descriptor.
    if (path.size() >= sizeof addr.sun_path) {
        dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) {
            why = dir + ": " + lastError();
            return false;
        }
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + FrontRequests::kFileName;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Asks for no more bytes than want has, so the line is complete as soon as its last byte arrives.
// A closed connection, an error or a poll that runs out gives false.
bool readLine(int fd, const char* want, int millis) {
    const size_t size = std::strlen(want);
    std::string got;
    while (got.size() < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, millis) <= 0) return false;
        char buf[64];
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, size - got.size()));
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
    return got == want;
}

bool writeAll(int fd, const char* text) {
    const size_t size = std::strlen(text);
    for (size_t done = 0; done < size;) {
        // MSG_NOSIGNAL turns a peer that has hung up into a false return; without it SIGPIPE would
        // end the program.
        const ssize_t n = ::send(fd, text + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool FrontRequests::listen(const std::string& dataDir, void (*wake)(), std::string& why) {
    stop();
    path_ = (std::filesystem::path(dataDir) / kFileName).string();
    // Only a socket is ever replaced: anything else of that name is not ours to remove.
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            why = path_ + " is there and is not a socket";
            path_.clear();
            return false;
        }
        ::unlink(path_.c_str());
    }
    sockaddr_un addr;
    int dirFd = -1;
    if (!addressIn(dataDir, addr, dirFd, why)) {
        path_.clear();
        return false;
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = listenFd_ >= 0 && ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // This comes before listen() because connects are refused until then.
    if (ok) ::chmod(path_.c_str(), 0600);
    ok = ok && ::listen(listenFd_, 4) == 0 && ::pipe2(stopPipe_, O_CLOEXEC) == 0;
    // errno is read here, before close() and stop() can change it.
    if (!ok) why = path_ + ": " + lastError();
    if (dirFd >= 0) ::close(dirFd);
    if (!ok) {
        stop();
        return false;
    }
    // Set before the thread starts, since serve() reads it without a lock.
    wake_ = wake;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void FrontRequests::serve() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!readLine(fd, kRequest, kReadMillis)) {
            ::close(fd);
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            // Parked before pending_ is raised, so a window that sees take() return true finds
            // this caller in the list.
            waiting_.push_back(fd);
        }
        pending_ = true;
        if (wake_) wake_();
    }
}

void FrontRequests::answered() {
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The list is emptied under the lock and answered outside it, so serve() can park new
        // callers while the replies go out.
        fds.swap(waiting_);
    }
    for (int fd : fds) {
        writeAll(fd, kAnswer);
        ::close(fd);
    }
}

void FrontRequests::stop() {
    if (thread_.joinable()) {
        const char byte = 0;
        if (::write(stopPipe_[1], &byte, 1) < 0) {} // the thread sees the pipe either way
        thread_.join();
    }
    // Whoever still waits hears nothing: the window is going, and the caller says so.
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (int fd : waiting_) ::close(fd);
        waiting_.clear();
    }
    // Closed only after the join, as serve() polls these descriptors. The -1 lets stop() run
    // again, as it does from listen() and the destructor.
    for (int* fd : {&listenFd_, &stopPipe_[0], &stopPipe_[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

bool askToComeToFront(const std::string& dataDir, std::string& why) {
    sockaddr_un addr;
    int dirFd = -1;
    if (!addressIn(dataDir, addr, dirFd, why)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok) why = "no window listens on " + (std::filesystem::path(dataDir) / FrontRequests::kFileName).string() +
                   " (" + lastError() + ")";
    if (dirFd >= 0) ::close(dirFd);
    if (ok && !(writeAll(fd, kRequest) && readLine(fd, kAnswer, kAnswerMillis))) {
        ok = false;
        why = "the window did not answer";
    }
    if (fd >= 0) ::close(fd);
    return ok;
}

} // namespace desktop
