#pragma once
// The game's side of a games server (--games-server URL): a worker thread signs in, sends the
// levels completed as the replays of their winning attempts, and reads back the progress kept
// on the server. No frame ever waits for the network: the game hands over a win and goes on,
// and the wins not yet verified wait in a queue in the data folder (pending-wins.json,
// written whole or not at all) until the server answers, in this run or a later one. The
// account's token is kept in the data folder (server-account.json, readable by its owner
// only).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/ServerUrl.h"
#include "services/GamesService.h"

namespace host {

struct HttpResult {
    int status = 0;       // 0: no answer (no connection, a timeout)
    std::string body;     // the answer, or with no answer why there was none
    int retryAfter = 0;   // seconds, from Retry-After
};

// One HTTP request at a time, on the client's worker thread.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResult request(const std::string& method, const std::string& url, const std::string& token,
                               const std::string& body) = 0;
};
using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;
// The desktop program gives its transport (libcurl); a host without one cannot reach a server.
void setTransportFactory(TransportFactory factory);
bool haveTransport();

struct PendingWin {
    int level = 0;
    int width = 1280, height = 720;
    uint64_t seed = 1;
    std::string script;
};

class GamesClient {
public:
    // linkCode: "new" to ask for a code for another device (said on standard error), or a code
    // another device showed, to join its account first.
    GamesClient(std::string url, std::string dataDir, bool saving, std::string linkCode = "");
    ~GamesClient();
    GamesClient(const GamesClient&) = delete;
    GamesClient& operator=(const GamesClient&) = delete;

    // Queues a completed level's win (kept on disk first when this run saves).
    void queueWin(PendingWin win);
    // Levels completed on the server, as last heard (-1 before the first answer).
    int remoteCompleted() const { return remoteCompleted_; }
    // Gives the worker up to this long to send what waits (no time at all when the server
    // does not answer), then stops it; what it could not send stays queued on disk.
    void finish(double seconds);
    size_t pending() const;
    bool linked() const;
    // What the worker has to say since the last call, for the main thread to write.
    std::vector<std::string> takeMessages();

private:
    void work();
    bool signIn();
    HttpResult send(const std::string& method, const std::string& path, const std::string& body);
    void loadQueue();
    void saveQueue();
    void saveAccount();

    std::string url_, dataDir_;
    bool saving_;
    std::unique_ptr<HttpTransport> transport_;
    std::string token_;
    std::string linkCode_;
    bool link();
    void tell(bool onlyVerbose, const std::string& line);
    std::mutex toldMutex_;
    std::vector<std::string> told_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<PendingWin> queue_;
    bool stopping_ = false;
    bool draining_ = false;
    std::atomic<int> remoteCompleted_{-1};
    std::atomic<bool> unreachable_{false}; // the last request had no answer at all
    std::thread worker_;
};

// The games service of a run with a server: everything the local one does (games.json, the
// panel's scores), and each level completed is also sent to the server as its winning
// attempt, which the recorder holds.
class AttemptRecorder;
std::unique_ptr<services::GamesService> makeServerGamesService(std::unique_ptr<services::GamesService> local,
                                                               GamesClient& client, const AttemptRecorder& recorder,
                                                               int width, int height, uint64_t seed);

} // namespace host
