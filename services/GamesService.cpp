#include "services/GamesService.h"

#include <algorithm>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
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
        const bool changed = keepBest(scores_, leaderboard, score);
        const bool ok = (!changed && !unsaved_) || save();
        if (listener_)
            listener_->onScoreSubmitted(leaderboard, score, ok);
    }
    void setAchievementSteps(const std::string& achievement, int steps) override {
        note("setAchievementSteps", {achievement, steps});
        const bool changed = keepBest(steps_, achievement, steps);
        const bool ok = (!changed && !unsaved_) || save();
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
    std::string flush() override {
        if (!readError_.empty())
            return "the scores and achievements (" + readError_ + ")";
        if (unsaved_ && !save())
            return "the scores and achievements (" + engine::shownPath(path_) + ": " + error_ + ")";
        return "";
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
        if (read == engine::KeptFileRead::Unreadable) {
            // Not damaged, only out of reach now: never moved, never written over.
            readError_ = engine::shownPath(path_) + " " + why;
            engine::log("games: " + readError_ + "; this run keeps its scores in memory and saves none of them");
            saving_ = false;
            return;
        }
        // Iterative: a deeply nested file would overflow the stack of the recursive parser.
        // A zero byte would end RapidJSON's reading early and drop the rest of the file; a
        // name that is not UTF-8 could not be written back as JSON.
        constexpr unsigned kParse = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
        rapidjson::Document doc;
        if (read == engine::KeptFileRead::Ok) {
            if (data.find('\0') != std::string::npos)
                why = "is not valid JSON (it holds a zero byte)";
            else if (doc.Parse<kParse>(data.c_str(), data.size()).HasParseError())
                why = std::string("is not valid JSON (") + rapidjson::GetParseError_En(doc.GetParseError()) + ")";
            else if (!doc.IsObject())
                why = "is not a JSON object";
        }
        std::map<std::string, long> scores;
        std::map<std::string, int> steps;
        auto readSection = [&](const char* name, auto& into) {
            using Value = typename std::decay_t<decltype(into)>::mapped_type;
            auto m = doc.FindMember(name);
            if (m == doc.MemberEnd())
                return;
            if (!m->value.IsObject()) {
                why = std::string("holds \"") + name + "\" that is not an object";
                return;
            }
            for (auto it = m->value.MemberBegin(); it != m->value.MemberEnd(); ++it) {
                std::string key(it->name.GetString(), it->name.GetStringLength());
                // Which of two entries is the player's cannot be told.
                if (into.count(key)) {
                    why = std::string("holds \"") + engine::excerpt(key) + "\" twice in \"" + name + "\"";
                    return;
                }
                // A number the kept type cannot hold would come back as another number.
                const bool fits = it->value.IsInt64() && it->value.GetInt64() >= std::numeric_limits<Value>::min() &&
                                  it->value.GetInt64() <= std::numeric_limits<Value>::max();
                if (!fits) {
                    why = std::string("holds a value in \"") + name + "\" that is not a whole number it can keep";
                    return;
                }
                into[std::move(key)] = static_cast<Value>(it->value.GetInt64());
            }
        };
        // A section given twice: which one is the player's cannot be told either.
        if (why.empty())
            for (auto a = doc.MemberBegin(); a != doc.MemberEnd() && why.empty(); ++a)
                for (auto b = doc.MemberBegin(); b != a; ++b)
                    if (a->name == b->name) {
                        why = std::string("holds \"") + engine::excerpt(a->name.GetString()) + "\" twice";
                        break;
                    }
        if (why.empty()) {
            readSection("leaderboards", scores);
            if (why.empty())
                readSection("achievements", steps);
        }
        if (!why.empty() && !saving_) {
            engine::log("games: " + engine::shownPath(path_) + " " + why +
                        "; starting from no scores (another copy of the game owns it)");
            return;
        }
        if (!why.empty()) {
            std::string aside = engine::setFileAside(path_);
            engine::log("games: " + engine::shownPath(path_) + " " + why + "; " +
                        (aside.empty() ? std::string("it could not be moved aside")
                                       : "moved aside to " + engine::shownPath(aside)) +
                        ", starting from no scores");
            return;
        }
        scores_ = std::move(scores);
        steps_ = std::move(steps);
    }

    bool save() {
        if (!readError_.empty())
            return false; // kept in memory only, as the start said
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
            // Kept in memory and saved again with the next change or at the end: one line says
            // it started failing, one that it works again.
            if (!unsaved_)
                engine::log("games: cannot save " + engine::shownPath(path_) + " (" + error + "); will keep trying");
            unsaved_ = true;
            error_ = error;
            return false;
        }
        if (unsaved_)
            engine::log("games: " + engine::shownPath(path_) + " is saved again");
        unsaved_ = false;
        error_.clear();
        return true;
    }

    static constexpr size_t kMaxFileBytes = 4 << 20; // far above any real file
    std::string path_;
    bool saving_ = true;
    GamesServiceListener* listener_ = nullptr;
    bool signedIn_ = false;
    bool unsaved_ = false; // the last save failed: what is kept here is newer than the file
    std::string error_;
    std::string readError_; // the file could not be read at the start: nothing is saved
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
