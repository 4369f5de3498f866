#include "services/GamesService.h"

#include <algorithm>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/CallLog.h"

namespace services {

namespace {
void note(const std::string& call, std::vector<engine::CallArg> args = {}) {
    engine::CallLog::instance().record("games", call, std::move(args));
}

// Signs in at once; scores and steps live in memory and, given a path, in a JSON file
// {"leaderboards": {name: best}, "achievements": {name: steps}} written atomically.
class LocalGamesService : public GamesService {
public:
    LocalGamesService(std::string path, bool saving) : path_(std::move(path)), saving_(saving) { load(); }

    void init() override { note("init"); }
    void setListener(GamesServiceListener* l) override {
        note("setListener");
        listener_ = l;
    }
    void signIn() override {
        note("signIn");
        signedIn_ = true;
        if (listener_)
            listener_->onConnectionStatusChanged(kConnected);
    }
    bool isSignedIn() const override {
        note("isSignedIn");
        return signedIn_;
    }
    void submitScore(const std::string& leaderboard, long score) override {
        note("submitScore", {leaderboard, score});
        bool ok = !keepBest(scores_, leaderboard, score) || save();
        if (listener_)
            listener_->onScoreSubmitted(leaderboard, score, ok);
    }
    void setAchievementSteps(const std::string& achievement, int steps) override {
        note("setAchievementSteps", {achievement, steps});
        bool ok = !keepBest(steps_, achievement, steps) || save();
        if (listener_)
            listener_->onIncrementalAchievementStep(achievement, steps, ok);
    }
    void showAllLeaderboards() override { note("showAllLeaderboards"); }
    long bestScore(const std::string& leaderboard) const override {
        auto it = scores_.find(leaderboard);
        return it == scores_.end() ? 0 : it->second;
    }
    int achievementSteps(const std::string& achievement) const override {
        auto it = steps_.find(achievement);
        return it == steps_.end() ? 0 : it->second;
    }

private:
    // True when the kept value changed (a new name, or a higher value).
    template <class T>
    static bool keepBest(std::map<std::string, T>& kept, const std::string& name, T value) {
        auto [it, inserted] = kept.try_emplace(name, value);
        if (inserted)
            return true;
        if (value <= it->second)
            return false;
        it->second = value;
        return true;
    }

    void load() {
        if (path_.empty())
            return;
        // Only a regular file of a sane size: a pipe there would hang the game, a link to a
        // device would fill its memory.
        std::string data, why;
        const engine::KeptFileRead read = engine::readKeptFile(path_, kMaxFileBytes, data, why);
        if (read == engine::KeptFileRead::Missing)
            return;
        // Iterative: a deeply nested file would overflow the stack of the recursive parser.
        // A zero byte would end RapidJSON's reading early and drop the rest of the file.
        rapidjson::Document doc;
        if (read == engine::KeptFileRead::Ok)
            doc.Parse<rapidjson::kParseIterativeFlag>(data.c_str(), data.size());
        bool ok = read == engine::KeptFileRead::Ok && data.find('\0') == std::string::npos && !doc.HasParseError() &&
                  doc.IsObject();
        std::map<std::string, long> scores;
        std::map<std::string, int> steps;
        auto readSection = [&](const char* name, auto& into) {
            using Value = typename std::decay_t<decltype(into)>::mapped_type;
            auto m = doc.FindMember(name);
            if (m == doc.MemberEnd())
                return;
            if (!m->value.IsObject()) {
                ok = false;
                return;
            }
            for (auto it = m->value.MemberBegin(); it != m->value.MemberEnd(); ++it) {
                // A number the kept type cannot hold would come back as another number.
                const bool fits = it->value.IsInt64() && it->value.GetInt64() >= std::numeric_limits<Value>::min() &&
                                  it->value.GetInt64() <= std::numeric_limits<Value>::max();
                if (!fits) {
                    ok = false;
                    return;
                }
                into[std::string(it->name.GetString(), it->name.GetStringLength())] =
                    static_cast<Value>(it->value.GetInt64());
            }
        };
        if (ok) {
            readSection("leaderboards", scores);
            readSection("achievements", steps);
        }
        if (!ok && !saving_) {
            engine::log("games: " + path_ + " cannot be read; starting from no scores (another copy of the game owns it)");
            return;
        }
        if (!ok) {
            std::string aside = engine::setFileAside(path_);
            engine::log("games: " + path_ + " cannot be read; " +
                        (aside.empty() ? std::string("it could not be moved aside") : "moved aside to " + aside) +
                        ", starting from no scores");
            return;
        }
        scores_ = std::move(scores);
        steps_ = std::move(steps);
    }

    bool save() {
        if (path_.empty() || !saving_)
            return true;
        rapidjson::StringBuffer buf;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.StartObject();
        w.Key("leaderboards");
        w.StartObject();
        for (const auto& [k, v] : scores_) {
            w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
            w.Int64(v);
        }
        w.EndObject();
        w.Key("achievements");
        w.StartObject();
        for (const auto& [k, v] : steps_) {
            w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
            w.Int(v);
        }
        w.EndObject();
        w.EndObject();
        std::string error;
        if (!engine::writeFileAtomically(path_, std::string(buf.GetString(), buf.GetSize()) + "\n", &error)) {
            engine::logOnce("games: cannot save " + path_ + " (" + error + ")");
            return false;
        }
        return true;
    }

    static constexpr size_t kMaxFileBytes = 4 << 20; // far above any real file
    std::string path_;
    bool saving_ = true;
    GamesServiceListener* listener_ = nullptr;
    bool signedIn_ = false;
    std::map<std::string, long> scores_;
    std::map<std::string, int> steps_;
};

std::unique_ptr<GamesService>& installed() {
    static std::unique_ptr<GamesService> s = makeLocalGamesService("");
    return s;
}
} // namespace

GamesService* GamesService::get() { return installed().get(); }

void GamesService::install(std::unique_ptr<GamesService> s) {
    installed() = s ? std::move(s) : makeLocalGamesService("");
}

std::unique_ptr<GamesService> makeLocalGamesService(const std::string& filePath, bool saving) {
    if (!filePath.empty() && saving)
        engine::removeTornWrites(filePath);
    return std::make_unique<LocalGamesService>(filePath, saving);
}

} // namespace services
