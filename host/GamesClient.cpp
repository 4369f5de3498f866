/*
 * Runs a game's traffic with a games server as a small state machine driven once a frame. The
 * player's requests and completed levels only set flags or join a queue; pump() takes the answer
 * of the request under way, lets answered() update the state, and then beginNext() picks the next
 * request by a fixed priority. At most one request is in flight, marked by inFlight_, and failures
 * push notBefore_ forward so that later frames wait. Blocking transports are moved to a worker
 * thread, and a wrapper around the local games service feeds wins into the client. Factories have
 * to be set before a client is constructed.
 */
#include "host/GamesClient.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"
#include "host/AttemptRecorder.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so a host may set the factory during static
// initialisation whatever the order of the source files.
TransportFactory& factory() {
    static TransportFactory f;
    return f;
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The body of a win as the server gets it. The size goes as one string, so 1280 and 720 become
// "1280x720", while saveQueue() keeps width and height as separate numbers for loadQueue() to read
// back.
std::string winJson(const PendingWin& w) {
    rapidjson::StringBuffer b;
    Writer out(b);
    out.StartObject();
    out.Key("level");
    out.Int(w.level);
    out.Key("size");
    out.String((std::to_string(w.width) + "x" + std::to_string(w.height)).c_str());
    out.Key("seed");
    out.Uint64(w.seed);
    out.Key("script");
    out.String(w.script.c_str(), static_cast<rapidjson::SizeType>(w.script.size()));
    out.EndObject();
    return b.GetString();
}

// A file that cannot be opened gives an empty string. Parsing that fails and leaves the document
// null, so callers treat a missing file like one of the wrong shape.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives -1 when the count is missing or not an int. Callers take the maximum of this and the last
// known count, so an odd answer leaves the count as it was.
int completedOf(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d.IsObject() && d.HasMember("completed") && d["completed"].IsInt() ? d["completed"].GetInt() : -1;
}

// The text is copied into the returned string before the local document, which owns it, is
// destroyed. A missing field and an empty one look the same to the caller.
std::string fieldOf(const std::string& body, const char* name) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d.IsObject() && d.HasMember(name) && d[name].IsString() ? d[name].GetString() : "";
}

// Without an "error" string in the body this falls back to its first 200 bytes, which keeps a
// whole error page out of a message. With status 0 the body holds the reason there was no answer.
std::string errorOf(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d.IsObject() && d.HasMember("error") && d["error"].IsString() ? d["error"].GetString() : body.substr(0, 200);
}

ExchangeFactory& exchangeFactory() {
    static ExchangeFactory f;
    return f;
}

// Makes a blocking transport usable from a frame loop. One worker sleeps until a request is
// posted, runs it without the lock, and leaves the answer for take(). There is a single slot each
// way, so the caller must have one request out at a time, as GamesClient ensures with inFlight_.
class ThreadedExchange : public HttpExchange {
public:
    explicit ThreadedExchange(std::unique_ptr<HttpTransport> transport) : transport_(std::move(transport)) {
        // Started in the body, when the mutex, the condition variable and the flags it uses are
        // already constructed.
        worker_ = std::thread([this] { work(); });
    }
    ~ThreadedExchange() override {
        {
            // The flag is set under the mutex so that the worker cannot miss the wake-up between
            // testing its condition and going to sleep.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Waits for a request already running, so destruction can take as long as the transport
        // does. The members the worker uses must outlive it, hence the join before they go.
        worker_.join();
    }
    void begin(const std::string& method, const std::string& url, const std::string& token,
               const std::string& body) override {
        {
            std::lock_guard lock(mutex_);
            method_ = method;
            url_ = url;
            token_ = token;
            body_ = body;
            asked_ = true;
            // An answer nobody took belongs to an earlier request and is dropped here, so take()
            // cannot hand it out for this one.
            answered_ = false;
        }
        wake_.notify_all();
    }
    bool take(HttpResult& out) override {
        std::lock_guard lock(mutex_);
        if (!answered_) return false;
        out = std::move(result_);
        // Clearing the flag makes each answer come out once; further calls return false until the
        // next request is answered.
        answered_ = false;
        return true;
    }

private:
    void work() {
        for (;;) {
            std::string method, url, token, body;
            {
                std::unique_lock lock(mutex_);
                // The condition is tested before sleeping, so a request posted before the thread
                // first got here is still seen.
                wake_.wait(lock, [&] { return stopping_ || asked_; });
                // Stopping comes before a posted request: one not yet picked up is dropped, and
                // only one already running is finished.
                if (stopping_) return;
                asked_ = false;
                method.swap(method_);
                url.swap(url_);
                token.swap(token_);
                body.swap(body_);
            }
            // Runs without the mutex, so begin() and take() on the main thread do not wait for the
            // network.
            HttpResult r = transport_->request(method, url, token, body);
            // This lock ends with the loop pass. It has to be released before the next pass locks
            // the same non-recursive mutex.
            std::lock_guard lock(mutex_);
            result_ = std::move(r);
            answered_ = true;
        }
    }

    std::unique_ptr<HttpTransport> transport_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string method_, url_, token_, body_;
    bool asked_ = false, answered_ = false, stopping_ = false;
    HttpResult result_;
    std::thread worker_;
};

// A link code as the player types it: letters, digits and dashes only, so that nothing typed
// can reach another call of the server through the address.
std::string cleanCode(const std::string& code) {
    std::string out;
    for (char c : code) {
        // Spaces are dropped and letter case is kept: "AB 12-c" gives "AB12-c", while "AB/12"
        // gives an empty string.
        if (c == ' ') continue;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return "";
        out += c;
    }
    // Empty means refused, whether through a bad character, more than 32 characters or nothing
    // typed. Callers test for that before building a path from the code.
    return out.size() <= 32 ? out : "";
}

// The writer escapes quotes and control characters, so a name holding them still gives valid JSON.
std::string nameJson(const std::string& name) {
    rapidjson::StringBuffer b;
    Writer out(b);
    out.StartObject();
    out.Key("name");
    out.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    out.EndObject();
    return b.GetString();
}

// Turns a server list into rows. An entry without a whole-number rank and count is skipped, while
// a missing name or "me" leaves the row with an empty name or not marked as the player's.
std::vector<services::BoardRow> rowsOf(const rapidjson::Value& entries) {
    std::vector<services::BoardRow> rows;
    if (!entries.IsArray()) return rows;
    for (const auto& e : entries.GetArray()) {
        if (!e.IsObject() || !e.HasMember("rank") || !e["rank"].IsInt64() || !e.HasMember("completed") ||
            !e["completed"].IsInt64())
            continue;
        services::BoardRow row;
        row.rank = static_cast<long>(e["rank"].GetInt64());
        row.completed = static_cast<long>(e["completed"].GetInt64());
        if (e.HasMember("name") && e["name"].IsString()) row.name = e["name"].GetString();
        row.me = e.HasMember("me") && e["me"].IsBool() && e["me"].GetBool();
        rows.push_back(std::move(row));
        // Caps the rows kept, however long the list sent; skipped entries do not count towards the
        // cap.
        if (rows.size() == 100) break;
    }
    return rows;
}

// Answers that say nothing about the request itself, so that the same request may succeed later:
// no answer at all, too many requests, or a server error.
bool busyOrAway(int status) { return status == 0 || status == 429 || status >= 500; }

} // namespace

void setTransportFactory(TransportFactory f) { factory() = std::move(f); }
void setExchangeFactory(ExchangeFactory f) { exchangeFactory() = std::move(f); }
bool haveTransport() { return static_cast<bool>(factory()) || static_cast<bool>(exchangeFactory()); }
std::unique_ptr<HttpExchange> makeThreadedExchange(std::unique_ptr<HttpTransport> transport) {
    return std::make_unique<ThreadedExchange>(std::move(transport));
}

// Trailing slashes go first, because the paths added later begin with one and loadQueue() compares
// the address with the saved one. Without a factory exchange_ stays null: wins can still be queued
// and saved, but pump() and finish() do nothing.
GamesClient::GamesClient(std::string url, std::string dataDir, bool saving, std::string linkCode)
    : url_(std::move(url)), dataDir_(std::move(dataDir)), saving_(saving), linkCode_(std::move(linkCode)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    // An exchange that is already non-blocking is preferred; a blocking transport is wrapped only
    // when there is none.
    if (exchangeFactory())
        exchange_ = exchangeFactory()();
    else if (factory())
        exchange_ = makeThreadedExchange(factory()());
    // A bad code is dropped here, since linked() stays false as long as linkCode_ is set and
    // finish() would wait for it. The word "new" is a request for a code and skips the check.
    if (!linkCode_.empty() && linkCode_ != "new" && cleanCode(linkCode_).empty()) {
        tell(false, "vellora: " + linkCode_ + " is not a link code (letters, digits and a dash, as the other device shows it)");
        linkCode_.clear();
    }
    loadQueue();
    // Set after loadQueue(), which is what fills token_ from disk.
    account_.signedIn = !token_.empty();
}

GamesClient::~GamesClient() { finish(0); }

void GamesClient::tell(bool onlyVerbose, const std::string& line) {
    if (onlyVerbose && !engine::logVerbose()) return;
    told_.push_back(line);
}

// Runs in the constructor, and also when this run does not save: saving_ governs writing only.
// Damaged entries are skipped one by one, so one bad win does not lose the others.
void GamesClient::loadQueue() {
    if (dataDir_.empty()) return;
    const std::string account = readText(fs::path(dataDir_) / "server-account.json");
    rapidjson::Document a;
    a.Parse(account.c_str());
    // The token belongs to the server it came from.
    if (a.IsObject() && a.HasMember("server") && a["server"].IsString() && a["server"].GetString() == url_ &&
        a.HasMember("token") && a["token"].IsString())
        token_ = a["token"].GetString();
    const std::string text = readText(fs::path(dataDir_) / "pending-wins.json");
    rapidjson::Document d;
    d.Parse(text.c_str());
    if (!d.IsArray()) return;
    for (const auto& w : d.GetArray()) {
        if (!w.IsObject() || !w.HasMember("level") || !w["level"].IsInt() || !w.HasMember("width") || !w["width"].IsInt() ||
            !w.HasMember("height") || !w["height"].IsInt() || !w.HasMember("seed") || !w["seed"].IsUint64() ||
            !w.HasMember("script") || !w["script"].IsString())
            continue;
        queue_.push_back({w["level"].GetInt(), w["width"].GetInt(), w["height"].GetInt(), w["seed"].GetUint64(),
                          w["script"].GetString()});
    }
}

// Rewrites the whole queue after each change. A failed write is told to the player and the queue
// in memory carries on.
void GamesClient::saveQueue() {
    if (!saving_ || dataDir_.empty()) return;
    rapidjson::StringBuffer b;
    Writer out(b);
    out.StartArray();
    for (const PendingWin& w : queue_) {
        out.StartObject();
        out.Key("level");
        out.Int(w.level);
        out.Key("width");
        out.Int(w.width);
        out.Key("height");
        out.Int(w.height);
        out.Key("seed");
        out.Uint64(w.seed);
        out.Key("script");
        out.String(w.script.c_str(), static_cast<rapidjson::SizeType>(w.script.size()));
        out.EndObject();
    }
    out.EndArray();
    std::string why;
    if (!engine::writeFileAtomically((fs::path(dataDir_) / "pending-wins.json").string(), b.GetString(), &why))
        tell(false, "vellora: cannot keep the wins waiting for the games server: " + why);
}

void GamesClient::saveAccount() {
    // Done before the early return, so that the settings show the right state even when nothing is
    // written to disk.
    account_.signedIn = !token_.empty();
    if (!saving_ || dataDir_.empty()) return;
    rapidjson::StringBuffer b;
    Writer out(b);
    out.StartObject();
    out.Key("server");
    out.String(url_.c_str());
    out.Key("token");
    out.String(token_.c_str());
    out.EndObject();
    std::string why;
    // Mode 0600 lets only the file's owner read and write it, since the token in it is what
    // identifies the account.
    if (!engine::writeFileAtomically((fs::path(dataDir_) / "server-account.json").string(), b.GetString(), &why, 0600))
        tell(false, "vellora: cannot keep the games server's account: " + why);
}

// The token is no longer the server's (the account was deleted): the next account is a new one.
void GamesClient::forgetAccount() {
    // With an empty token beginNext() goes back to joining or creating an account. Waiting wins
    // stay queued for that account; the Delete case clears them itself.
    token_.clear();
    heard_ = false;
    account_.signedIn = false;
    account_.name.clear();
    account_.linkCode.clear();
    if (saving_ && !dataDir_.empty()) {
        std::error_code ec;
        // Left in place, the file would bring the dead token back on the next run. The error_code
        // form does not throw when there is no such file.
        fs::remove(fs::path(dataDir_) / "server-account.json", ec);
    }
}

void GamesClient::queueWin(PendingWin win) {
    // One win a level is enough: a newer one of the same level replaces it.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const PendingWin& w) { return w.level == win.level; }),
                 queue_.end());
    // The new win goes to the back even when it replaces one at the front. An older win of the
    // level may be in flight just then; sending_ is a copy, so the queue is free to change.
    queue_.push_back(std::move(win));
    saveQueue();
}

void GamesClient::refreshBoard() {
    wantBoard_ = true;
    boardTopDone_ = false;
    // Rows already on show stay Ready while fresh ones are fetched; only a board with nothing to
    // show turns to Waiting.
    if (board_.state != services::OnlineBoard::State::Ready || board_.top.empty())
        board_.state = services::OnlineBoard::State::Waiting;
    notBefore_ = {}; // a press tries at once, whatever the last failure
}

void GamesClient::setName(std::string name) {
    name_ = std::move(name);
    nameWaiting_ = true;
    setOutcome(services::OnlineAccount::Outcome::Working);
    notBefore_ = {};
}

void GamesClient::newLinkCode() {
    wantLinkCode_ = true;
    setOutcome(services::OnlineAccount::Outcome::Working);
    notBefore_ = {};
}

void GamesClient::joinWithCode(std::string code) {
    // A refused code is answered at once with CodeUnknown and no request, and it also replaces a
    // code that was still waiting.
    joinCode_ = cleanCode(code);
    if (joinCode_.empty()) {
        setOutcome(services::OnlineAccount::Outcome::CodeUnknown);
        return;
    }
    setOutcome(services::OnlineAccount::Outcome::Working);
    notBefore_ = {};
}

void GamesClient::deleteAccount() {
    wantDelete_ = true;
    setOutcome(services::OnlineAccount::Outcome::Working);
    notBefore_ = {};
}

void GamesClient::begin(Call call, const std::string& method, const std::string& path, const std::string& body) {
    inFlight_ = call;
    // Creating an account is sent without a token, as there is no account yet to speak for.
    exchange_->begin(method, url_ + path, call == Call::Account ? "" : token_, body);
}

void GamesClient::retryLater(int retryAfter) {
    // The server's Retry-After wins when it is above zero, otherwise the current backoff is used.
    // With no Retry-After, repeated failures wait 1, 2, 4, 8, 16, 32 and then 60 seconds. The cast
    // is needed because the clock counts in whole ticks and a double duration does not convert to
    // them by itself.
    notBefore_ = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(retryAfter > 0 ? retryAfter : backoff_));
    backoff_ = std::min(backoff_ * 2, 60.0);
}

// What the player asked for is answered at once when the server is away or busy: the
// settings and the board say so, and a new press tries again. Wins keep waiting.
void GamesClient::failWants(int status) {
    using O = services::OnlineAccount::Outcome;
    // Status 0 means nothing answered, so the player sees Offline; 429 gives TooMany and the rest
    // Failed.
    const O why = status == 429 ? O::TooMany : status == 0 ? O::Offline : O::Failed;
    if (wantBoard_) {
        wantBoard_ = false;
        board_.state = status == 0 ? services::OnlineBoard::State::Offline : services::OnlineBoard::State::Failed;
    }
    if (nameWaiting_ || wantLinkCode_ || wantDelete_ || !joinCode_.empty()) setOutcome(why);
    // The wants are dropped, not kept for the retry, so that a name or a deletion does not go
    // through later after the player was told it failed.
    nameWaiting_ = wantLinkCode_ = wantDelete_ = false;
    joinCode_.clear();
}

// The order of the tests is the priority. Joining comes first so that no needless account is made,
// then an account is ensured, then link codes, deletion, reading the account, the name, the board
// and last the wins. Each pass begins at most one request.
bool GamesClient::beginNext() {
    if (inFlight_ != Call::None) return true;
    if (std::chrono::steady_clock::now() < notBefore_) return false;
    // The command line's code goes before one from the settings. The LinkJoin case in answered()
    // makes the same choice to know whose code was answered, so the two must stay in step.
    const std::string join = !linkCode_.empty() && linkCode_ != "new" ? linkCode_ : joinCode_;
    // Joining another device's account needs no account of this one's first.
    if (!join.empty() && token_.empty()) {
        begin(Call::LinkJoin, "POST", "/v1/link-codes/" + cleanCode(join));
        return true;
    }
    if (token_.empty()) {
        if (wantDelete_) {
            // Nothing of this device's is on the server.
            wantDelete_ = false;
            setOutcome(services::OnlineAccount::Outcome::Deleted);
        }
        // At this point linkCode_ can only be "new", as a code to join has returned above. An
        // unread account is reason enough to create one on a first run, but not after a deletion:
        // dormant_ then holds it back until a win, the board, a name or a link code needs it.
        const bool reason = !queue_.empty() || wantBoard_ || nameWaiting_ || wantLinkCode_ || !linkCode_.empty() ||
                            (!heard_ && !dormant_);
        if (!reason) return false;
        begin(Call::Account, "POST", "/v1/accounts");
        return true;
    }
    if (!join.empty()) {
        // Signed in already: the server brings this account's wins along to the code's.
        begin(Call::LinkJoin, "POST", "/v1/link-codes/" + cleanCode(join));
        return true;
    }
    if (linkCode_ == "new" || wantLinkCode_) {
        begin(Call::LinkNew, "POST", "/v1/link-codes");
        return true;
    }
    if (wantDelete_) {
        begin(Call::Delete, "DELETE", "/v1/me");
        return true;
    }
    // Goes before the name, the board and the wins, so a new or joined account is read first.
    // Joining and creating both clear heard_ to bring control here.
    if (!heard_) {
        begin(Call::Me, "GET", "/v1/me");
        return true;
    }
    if (nameWaiting_) {
        begin(Call::Name, "PUT", "/v1/me/name", nameJson(name_));
        return true;
    }
    if (wantBoard_) {
        // The board takes two requests: the top rows, then the rows around the player.
        // boardTopDone_ remembers which is next.
        if (!boardTopDone_)
            begin(Call::BoardTop, "GET", "/v1/leaderboards/levels-completed");
        else
            begin(Call::BoardAround, "GET", "/v1/leaderboards/levels-completed?around=me");
        return true;
    }
    if (!queue_.empty()) {
        // Copied because the queue can change before the answer; the win stays queued until then,
        // so a run that ends early still has it on disk.
        sending_ = queue_.front();
        begin(Call::Win, "POST", "/v1/wins", winJson(sending_));
        return true;
    }
    return false;
}

void GamesClient::pump() {
    if (!exchange_) return;
    if (inFlight_ != Call::None) {
        HttpResult r;
        if (!exchange_->take(r)) return;
        // Cleared before the answer is handled, so that beginNext() below can start the next
        // request in the same frame.
        const Call call = std::exchange(inFlight_, Call::None);
        // Lets finish() stop at once instead of spending its time on a server that does not
        // answer.
        unreachable_ = r.status == 0;
        answered(call, r);
    }
    beginNext();
}

// Each case either settles its request and returns, or breaks to the shared failure path at the
// end, which fails the player's waiting wants and sets the pause. Cases that must keep those wants
// call retryLater() themselves.
void GamesClient::answered(Call call, const HttpResult& r) {
    using O = services::OnlineAccount::Outcome;
    rapidjson::Document d;
    d.Parse(r.body.c_str());
    const bool object = d.IsObject();
    // Account is left out as it sends no token, and Delete because a 401 there means the account
    // is already gone, which is what was asked. The waiting wants are kept, and no pause is set,
    // so the next request can follow at once.
    if (r.status == 401 && call != Call::Account && call != Call::Delete) {
        // The account is gone (deleted on another device, or another server's): a new one
        // next time, or the code joined without it.
        forgetAccount();
        return;
    }
    switch (call) {
    case Call::None: return;
    case Call::Account:
        if (r.status == 201 && object && d.HasMember("token") && d["token"].IsString()) {
            token_ = d["token"].GetString();
            dormant_ = false;
            heard_ = false;
            saveAccount();
            backoff_ = 1;
            return;
        }
        break;
    case Call::Me:
        if (r.status == 200 && object) {
            // The count only rises: with 7 known, an answer of 5 or a malformed one giving -1
            // leaves 7.
            remoteCompleted_ = std::max(remoteCompleted_.load(), completedOf(r.body));
            account_.name = d.HasMember("name") && d["name"].IsString() ? d["name"].GetString() : "";
            heard_ = true;
            backoff_ = 1;
            return;
        }
        break;
    case Call::LinkNew: {
        // One answer can serve both askers, the command line and the settings. When the server is
        // busy the command line's request waits and goes again, while one from the settings alone
        // fails at once.
        const bool fromFlag = linkCode_ == "new";
        if (busyOrAway(r.status)) {
            if (!fromFlag) break;
            retryLater(r.retryAfter);
            return;
        }
        const std::string code = r.status == 201 ? fieldOf(r.body, "code") : "";
        if (fromFlag) {
            if (code.empty())
                tell(false, "vellora: the games server gave no link code: " + errorOf(r.body));
            else
                tell(false, "vellora: the link code for another device is " + code +
                                " for 10 minutes: start the game there with --link-code " + code);
            // Cleared on refusal too, so the request is not repeated and finish() stops waiting
            // for it.
            linkCode_.clear();
        }
        if (wantLinkCode_) {
            wantLinkCode_ = false;
            account_.linkCode = code;
            setOutcome(code.empty() ? O::Failed : O::CodeShown);
        }
        return;
    }
    case Call::LinkJoin: {
        const bool fromFlag = !linkCode_.empty() && linkCode_ != "new";
        const std::string code = fromFlag ? linkCode_ : joinCode_;
        if (busyOrAway(r.status)) {
            if (!fromFlag) break;
            retryLater(r.retryAfter);
            return;
        }
        const std::string joined = r.status == 200 ? fieldOf(r.body, "token") : "";
        if (joined.empty()) {
            // A refusal leaves token_ alone, so the device stays on the account it had. The code
            // is cleared below in either case, so a refused one is not sent again.
            if (fromFlag)
                tell(false, "vellora: the games server did not take the link code " + code + ": " + errorOf(r.body));
            else
                setOutcome(r.status == 404 ? O::CodeUnknown : O::Failed);
        } else {
            token_ = joined;
            dormant_ = false;
            heard_ = false; // the name is the other account's
            account_.linkCode.clear();
            saveAccount();
            remoteCompleted_ = std::max(remoteCompleted_.load(), completedOf(r.body));
            if (fromFlag)
                tell(false, "vellora: this device plays on the account of the code " + code + " now");
            else
                setOutcome(O::Joined);
        }
        (fromFlag ? linkCode_ : joinCode_).clear();
        return;
    }
    case Call::Delete:
        if (r.status == 204 || r.status == 401) {
            // Everything the server kept is gone; what this device keeps stays its own, and the
            // wins that waited go with the account.
            wantDelete_ = false;
            forgetAccount();
            // The saved queue is emptied as well, or the next run would load the wins and create
            // an account to send them.
            queue_.clear();
            saveQueue();
            // Without this the unread account would count as a reason in beginNext() and a new one
            // would be created straight after the deletion.
            dormant_ = true;
            board_ = {};
            setOutcome(O::Deleted);
            return;
        }
        break;
    case Call::Name:
        // These are final answers about the name: 200 took it, 409 says it is taken, 422 and 400
        // refuse it. Other statuses go to the shared failure path.
        if (r.status == 200 || r.status == 409 || r.status == 422 || r.status == 400) {
            nameWaiting_ = false;
            if (r.status == 200) account_.name = fieldOf(r.body, "name");
            setOutcome(r.status == 200 ? O::NameSet : r.status == 409 ? O::NameTaken : O::NameRefused);
            if (r.status != 200) tell(true, "games server: the name was refused: " + errorOf(r.body));
            return;
        }
        break;
    case Call::BoardTop:
        if (r.status == 200 && object && d.HasMember("entries")) {
            board_.top = rowsOf(d["entries"]);
            if (d.HasMember("players") && d["players"].IsInt64()) board_.players = static_cast<long>(d["players"].GetInt64());
            // The state is not yet Ready: that waits for the second request, for which wantBoard_
            // stays set.
            boardTopDone_ = true;
            return;
        }
        break;
    case Call::BoardAround:
        if (r.status == 200 && object) {
            if (d.HasMember("entries")) board_.around = rowsOf(d["entries"]);
            if (d.HasMember("rank") && d["rank"].IsInt64()) board_.rank = static_cast<long>(d["rank"].GetInt64());
            if (d.HasMember("players") && d["players"].IsInt64()) board_.players = static_cast<long>(d["players"].GetInt64());
            board_.state = services::OnlineBoard::State::Ready;
            wantBoard_ = false;
            return;
        }
        break;
    case Call::Win:
        if (r.status == 200 || r.status == 422 || r.status == 400) {
            if (r.status == 200) {
                remoteCompleted_ = std::max(remoteCompleted_.load(), completedOf(r.body));
                tell(true, "games server: level index " + std::to_string(sending_.level) + " verified");
            } else {
                // Not a win the server can prove: sending it again would not change that.
                tell(false, "vellora: the games server did not take level index " + std::to_string(sending_.level) +
                                ": " + errorOf(r.body));
            }
            // The level may have been won again while this one was in flight. If script A was sent
            // and B has replaced it in the queue, the scripts differ and B stays to be sent.
            if (!queue_.empty() && queue_.front().level == sending_.level && queue_.front().script == sending_.script)
                queue_.pop_front();
            saveQueue();
            backoff_ = 1;
            return;
        }
        // No answer, busy (429) or its database away (503): the win waits and goes again.
        retryLater(r.retryAfter);
        return;
    }
    // Not answered as hoped: what the player asked for is told so, the rest goes again later.
    failWants(r.status);
    retryLater(r.retryAfter);
}

// The destructor calls this with 0 seconds, which skips the loop and only ends the exchange. After
// a first call exchange_ is null, so a second returns at once and pump() does nothing.
void GamesClient::finish(double seconds) {
    if (!exchange_) return;
    if (!exchange_->answersWhileWaiting()) seconds = 0; // what waits goes out on the next visit
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto waiting = [&] {
        // Holds on for the request under way, the queued wins, a first progress count and the
        // command line's link code. A deleted account has no count to wait for.
        return inFlight_ != Call::None || !queue_.empty() || (remoteCompleted_ < 0 && !dormant_) || !linked();
    };
    while (std::chrono::steady_clock::now() < deadline && waiting() && !unreachable_) {
        // The end of a run waits out no long pause between tries.
        const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        // Pulls a long pause in to 200 milliseconds. Later passes leave it there, because their
        // own limit lies further ahead, so the retry does come due.
        if (notBefore_ > soon) notBefore_ = soon;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // For a threaded exchange this joins the worker, so it may outlast the deadline by the rest of
    // a running request.
    exchange_.reset(); // a request under way ends first
}

namespace {

// Passes each call of the local service through and adds the server's part beside it. It owns the
// local service but only refers to the client and the recorder, which must both outlive it.
class ServerGamesService : public services::GamesService {
public:
    ServerGamesService(std::unique_ptr<services::GamesService> local, GamesClient& client, const AttemptRecorder& recorder,
                       int width, int height, uint64_t seed)
        : local_(std::move(local)), client_(client), recorder_(recorder), width_(width), height_(height), seed_(seed) {}

    void init() override { local_->init(); }
    void setListener(services::GamesServiceListener* l) override { local_->setListener(l); }
    void signIn() override { local_->signIn(); }
    bool isSignedIn() const override { return local_->isSignedIn(); }
    void submitScore(const std::string& leaderboard, long score) override {
        // The local score is recorded first and does not depend on the server or on the win being
        // accepted.
        local_->submitScore(leaderboard, score);
        // The game reports a completed level as its place in the play order plus one.
        if (leaderboard == "Levels completed" && score >= 1)
            client_.queueWin({static_cast<int>(score - 1), width_, height_, seed_, recorder_.script()});
    }
    void setAchievementSteps(const std::string& a, int steps) override { local_->setAchievementSteps(a, steps); }
    void showAllLeaderboards() override { local_->showAllLeaderboards(); }
    long bestScore(const std::string& leaderboard) const override { return local_->bestScore(leaderboard); }
    int achievementSteps(const std::string& a) const override { return local_->achievementSteps(a); }
    std::string flush() override { return local_->flush(); }

    bool hasServer() const override { return true; }
    // From here on the calls go to the client alone. They return at once, and the results show
    // later through board() and account() as pump() hears the answers.
    void refreshBoard() override { client_.refreshBoard(); }
    services::OnlineBoard board() const override { return client_.board(); }
    services::OnlineAccount account() const override { return client_.account(); }
    void setDisplayName(const std::string& name) override { client_.setName(name); }
    void newLinkCode() override { client_.newLinkCode(); }
    void joinWithLinkCode(const std::string& code) override { client_.joinWithCode(code); }
    void deleteAccount() override { client_.deleteAccount(); }

private:
    std::unique_ptr<services::GamesService> local_;
    GamesClient& client_;
    const AttemptRecorder& recorder_;
    int width_, height_;
    uint64_t seed_;
};

} // namespace

std::unique_ptr<services::GamesService> makeServerGamesService(std::unique_ptr<services::GamesService> local,
                                                               GamesClient& client, const AttemptRecorder& recorder,
                                                               int width, int height, uint64_t seed) {
    return std::make_unique<ServerGamesService>(std::move(local), client, recorder, width, height, seed);
}

} // namespace host
