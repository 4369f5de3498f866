#include "host/GamesClient.h"

#include <algorithm>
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

TransportFactory& factory() {
    static TransportFactory f;
    return f;
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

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

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int completedOf(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d.IsObject() && d.HasMember("completed") && d["completed"].IsInt() ? d["completed"].GetInt() : -1;
}

std::string fieldOf(const std::string& body, const char* name) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d.IsObject() && d.HasMember(name) && d[name].IsString() ? d[name].GetString() : "";
}

std::string errorOf(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d.IsObject() && d.HasMember("error") && d["error"].IsString() ? d["error"].GetString() : body.substr(0, 200);
}

} // namespace

void setTransportFactory(TransportFactory f) { factory() = std::move(f); }
bool haveTransport() { return static_cast<bool>(factory()); }

GamesClient::GamesClient(std::string url, std::string dataDir, bool saving, std::string linkCode)
    : url_(std::move(url)), dataDir_(std::move(dataDir)), saving_(saving), linkCode_(std::move(linkCode)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    if (factory()) transport_ = factory()();
    loadQueue();
    if (transport_) worker_ = std::thread([this] { work(); });
}

GamesClient::~GamesClient() { finish(0); }

// The worker's words wait for the main thread: only it writes the game's messages (a picture
// being decoded there catches what is written on standard error meanwhile).
void GamesClient::tell(bool onlyVerbose, const std::string& line) {
    if (onlyVerbose && !engine::logVerbose()) return;
    std::lock_guard lock(toldMutex_);
    told_.push_back(line);
}

std::vector<std::string> GamesClient::takeMessages() {
    std::lock_guard lock(toldMutex_);
    return std::move(told_);
}

bool GamesClient::linked() const {
    std::lock_guard lock(mutex_);
    return linkCode_.empty();
}

size_t GamesClient::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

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

// Called with the mutex held.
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
    if (!engine::writeFileAtomically((fs::path(dataDir_) / "server-account.json").string(), b.GetString(), &why, 0600))
        tell(false, "vellora: cannot keep the games server's account: " + why);
}

void GamesClient::queueWin(PendingWin win) {
    {
        std::lock_guard lock(mutex_);
        // One win a level is enough: a newer one of the same level replaces it.
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const PendingWin& w) { return w.level == win.level; }),
                     queue_.end());
        queue_.push_back(std::move(win));
        saveQueue();
    }
    wake_.notify_all();
}

HttpResult GamesClient::send(const std::string& method, const std::string& path, const std::string& body) {
    HttpResult r = transport_->request(method, url_ + path, path == "/v1/accounts" ? "" : token_, body);
    unreachable_ = r.status == 0;
    return r;
}

bool GamesClient::signIn() {
    if (!token_.empty()) return true;
    const HttpResult r = send("POST", "/v1/accounts", "");
    if (r.status != 201) return false;
    rapidjson::Document d;
    d.Parse(r.body.c_str());
    if (!d.IsObject() || !d.HasMember("token") || !d["token"].IsString()) return false;
    token_ = d["token"].GetString();
    saveAccount();
    return true;
}

// Done once, first: a code shown to the player, or this device joined to another's account.
// True when there is nothing more to do for it.
bool GamesClient::link() {
    if (linkCode_.empty()) return true;
    if (linkCode_ == "new") {
        const HttpResult r = send("POST", "/v1/link-codes", "");
        if (r.status == 0 || r.status == 429 || r.status >= 500) return false;
        const std::string code = r.status == 201 ? fieldOf(r.body, "code") : "";
        if (code.empty())
            tell(false, "vellora: the games server gave no link code: " + errorOf(r.body));
        else
            tell(false, "vellora: the link code for another device is " + code +
                        " for 10 minutes: start the game there with --link-code " + code);
    } else {
        const HttpResult r = send("POST", "/v1/link-codes/" + linkCode_, "");
        if (r.status == 0 || r.status == 429 || r.status >= 500) return false;
        const std::string joined = r.status == 200 ? fieldOf(r.body, "token") : "";
        if (joined.empty()) {
            tell(false, "vellora: the games server did not take the link code " + linkCode_ + ": " + errorOf(r.body));
        } else {
            token_ = joined;
            saveAccount();
            remoteCompleted_ = std::max(remoteCompleted_.load(), completedOf(r.body));
            tell(false, "vellora: this device plays on the account of the code " + linkCode_ + " now");
        }
    }
    std::lock_guard lock(mutex_);
    linkCode_.clear();
    return true;
}

void GamesClient::work() {
    double backoff = 1;
    bool heard = false;
    auto wait = [&](double seconds) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(draining_ ? std::min(seconds, 0.2) : seconds),
                       [&] { return stopping_; });
    };
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || !heard; });
            if (stopping_) return;
        }
        // Joining another device's account needs no account of this one's first.
        const bool joinFirst = token_.empty() && !linkCode_.empty() && linkCode_ != "new";
        if (!(joinFirst ? link() && signIn() : signIn() && link())) {
            wait(backoff);
            backoff = std::min(backoff * 2, 60.0);
            continue;
        }
        if (!heard) {
            const HttpResult me = send("GET", "/v1/me", "");
            if (me.status == 401) {
                // The account is gone (deleted, or another server's): a new one next time.
                token_.clear();
                continue;
            }
            if (me.status == 200) {
                remoteCompleted_ = completedOf(me.body);
                heard = true;
                backoff = 1;
            } else {
                wait(backoff);
                backoff = std::min(backoff * 2, 60.0);
                continue;
            }
        }
        PendingWin next;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) continue;
            next = queue_.front();
        }
        const HttpResult r = send("POST", "/v1/wins", winJson(next));
        if (r.status == 200 || r.status == 422 || r.status == 400) {
            if (r.status == 200) {
                remoteCompleted_ = std::max(remoteCompleted_.load(), completedOf(r.body));
                tell(true, "games server: level index " + std::to_string(next.level) + " verified");
            } else {
                // Not a win the server can prove: sending it again would not change that.
                tell(false, "vellora: the games server did not take level index " + std::to_string(next.level) + ": " +
                            errorOf(r.body));
            }
            std::lock_guard lock(mutex_);
            if (!queue_.empty() && queue_.front().level == next.level) queue_.pop_front();
            saveQueue();
            backoff = 1;
        } else if (r.status == 401) {
            token_.clear();
            heard = false;
        } else {
            // No answer, busy (429) or its database away (503): the win waits and goes again.
            wait(r.retryAfter > 0 ? r.retryAfter : backoff);
            backoff = std::min(backoff * 2, 60.0);
        }
    }
}

void GamesClient::finish(double seconds) {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        draining_ = true;
    }
    wake_.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline && (pending() > 0 || remoteCompleted_ < 0 || !linked()) &&
           !unreachable_)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

namespace {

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
