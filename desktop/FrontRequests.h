#pragma once
// A second start of the game on a data folder whose window is already open (a second click
// on the desktop's menu entry) brings that window to the front instead of doing nothing
// visible. The window listens on a socket in the data folder, vellora.socket; the second
// start, finding the folder locked, asks there and waits for the window's answer.
//
// The request is one fixed line and the answer another; nothing read from the socket is used
// for anything else, and the socket is the user's own (mode 0600).
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

class FrontRequests {
public:
    static constexpr const char* kFileName = "vellora.socket";

    FrontRequests() = default;
    FrontRequests(const FrontRequests&) = delete;
    FrontRequests& operator=(const FrontRequests&) = delete;
    ~FrontRequests() { stop(); }

    // Listens in dataDir, which this copy holds the lock of: a socket left by a copy that
    // ended without removing it is replaced. False, with why, when it cannot listen.
    // wake() is called (on the listening thread) when a request comes.
    bool listen(const std::string& dataDir, void (*wake)(), std::string& why);
    // Whether a second start has asked since the last call. Once the window is in front,
    // answered() tells those who asked.
    bool take() { return pending_.exchange(false); }
    void answered();
    // Stops listening and removes the socket.
    void stop();

private:
    void serve();

    std::string path_;
    int listenFd_ = -1, stopPipe_[2] = {-1, -1};
    void (*wake_)() = nullptr;
    std::thread thread_;
    std::atomic<bool> pending_{false};
    std::mutex mutex_;
    std::vector<int> waiting_; // the second starts waiting for their answer
};

// The second start's side: asks the window holding dataDir to come to the front. True when
// it answered that it did; false, with why, when no window listens or it did not answer.
bool askToComeToFront(const std::string& dataDir, std::string& why);

} // namespace desktop
