#pragma once
// The game's side of a games server (--games-server URL): it signs in, sends the levels
// completed as the replays of their winning attempts, reads back the progress kept on the
// server, the board of every player and the account's name, and makes and takes link codes. No frame ever waits for the network: the game hands over a win and goes on,
// and the wins not yet verified wait in a queue in the data folder (pending-wins.json,
// written whole or not at all) until the server answers, in this run or a later one. The
// account's token is kept in the data folder (server-account.json, readable by its owner
// only).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ServerUrl.h"
#include "services/GamesService.h"

namespace host {

struct HttpResult {
    int status = 0;       // 0: no answer (no connection, a timeout)
    std::string body;     // the answer, or with no answer why there was none
    int retryAfter = 0;   // seconds, from Retry-After
};

// One HTTP request, answered when it is done (a blocking transport: libcurl on the desktop).
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResult request(const std::string& method, const std::string& url, const std::string& token,
                               const std::string& body) = 0;
};
using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;
// The desktop program gives its transport (libcurl); a host without one cannot reach a server.
void setTransportFactory(TransportFactory factory);

// One request at a time that never waits: begun in one frame, its answer taken in a later
// one. The browser's is its fetch; a blocking transport runs on a worker thread of its own.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    virtual void begin(const std::string& method, const std::string& url, const std::string& token,
                       const std::string& body) = 0;
    // True once, with the answer, when the request begun last has one.
    virtual bool take(HttpResult& out) = 0;
    // Whether an answer can come while the main thread waits for it (not in a browser, whose
    // answers come only between its frames).
    virtual bool answersWhileWaiting() const { return true; }
};
using ExchangeFactory = std::function<std::unique_ptr<HttpExchange>()>;
void setExchangeFactory(ExchangeFactory factory);
bool haveTransport();
// A blocking transport on a worker thread: no frame waits for it.
std::unique_ptr<HttpExchange> makeThreadedExchange(std::unique_ptr<HttpTransport> transport);

struct PendingWin {
    int level = 0;
    int width = 1280, height = 720;
    uint64_t seed = 1;
    std::string script;
};

// The client runs on the main thread: pump() once a frame begins the next request or takes
// the answer of the one under way, and the game reads what was heard between frames.
class GamesClient {
public:
    // linkCode: "new" to ask for a code for another device (said on standard error), or a code
    // another device showed, to join its account first.
    GamesClient(std::string url, std::string dataDir, bool saving, std::string linkCode = "");
    ~GamesClient();
    GamesClient(const GamesClient&) = delete;
    GamesClient& operator=(const GamesClient&) = delete;

    // Takes an answer or begins a request; never waits. The host calls it every frame.
    void pump();
    // Queues a completed level's win (kept on disk first when this run saves).
    void queueWin(PendingWin win);
    // Levels completed on the server, as last heard (-1 before the first answer).
    int remoteCompleted() const { return remoteCompleted_; }
    // Pumps for up to this long to send what waits (no time at all when the server does not
    // answer); what it could not send stays queued on disk.
    void finish(double seconds);
    size_t pending() const { return queue_.size(); }
    bool linked() const { return linkCode_.empty(); }
    // What the client has to say since the last call, for the host to write.
    std::vector<std::string> takeMessages() { return std::move(told_); }

    // The player's requests from the settings and the leaderboards; their answers show in
    // board() and account().
    void refreshBoard();
    void setName(std::string name);
    void newLinkCode();
    void joinWithCode(std::string code);
    void deleteAccount();
    const services::OnlineBoard& board() const { return board_; }
    const services::OnlineAccount& account() const { return account_; }

private:
    enum class Call { None, Account, Me, LinkNew, LinkJoin, Name, BoardTop, BoardAround, Win, Delete };
    bool beginNext();
    void answered(Call call, const HttpResult& r);
    void begin(Call call, const std::string& method, const std::string& path, const std::string& body = "");
    void retryLater(int retryAfter);
    void failWants(int status);
    void loadQueue();
    void saveQueue();
    void saveAccount();
    void forgetAccount();
    void tell(bool onlyVerbose, const std::string& line);
    void setOutcome(services::OnlineAccount::Outcome o) { account_.outcome = o; }

    std::string url_, dataDir_;
    bool saving_;
    std::unique_ptr<HttpExchange> exchange_;
    std::string token_;
    std::string linkCode_;     // from the command line: "new" or a code to join
    std::string joinCode_;     // from the settings
    bool wantLinkCode_ = false;
    bool wantDelete_ = false;
    bool wantBoard_ = false;
    bool boardTopDone_ = false;
    bool nameWaiting_ = false;
    std::string name_;         // the name asked for
    bool heard_ = false;       // the account was read since this run began (or it joined one)
    bool dormant_ = false;     // the account was deleted: no new one until there is a reason
    services::OnlineBoard board_;
    services::OnlineAccount account_;
    Call inFlight_ = Call::None;
    PendingWin sending_;
    std::chrono::steady_clock::time_point notBefore_{};
    double backoff_ = 1;
    std::deque<PendingWin> queue_;
    std::vector<std::string> told_;
    std::atomic<int> remoteCompleted_{-1};
    bool unreachable_ = false; // the last request had no answer at all
};

// The games service of a run with a server: everything the local one does (games.json, the
// panel's scores), and each level completed is also sent to the server as its winning
// attempt, which the recorder holds.
class AttemptRecorder;
std::unique_ptr<services::GamesService> makeServerGamesService(std::unique_ptr<services::GamesService> local,
                                                               GamesClient& client, const AttemptRecorder& recorder,
                                                               int width, int height, uint64_t seed);

} // namespace host
