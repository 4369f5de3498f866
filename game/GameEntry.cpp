// The game as the desktop host starts it: launch options, then the launch sequence.
#include "game/GameEntry.h"

#include <charconv>
#include <climits>
#include <map>
#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/DumpRegistry.h"
#include "game/access/AccessSettings.h"
#include "game/frame/Game.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/SoundState.h"
#include "game/play/GameScene.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {

enum class PrefType { Bool, Int };

struct PrefRule {
    PrefType type;
    int min = 0, max = 1; // what the game can reach (ints); a value outside it is a slip
};

// Every key the game keeps, with its type and range: --pref accepts these and nothing else,
// so a typing slip cannot leave a stray entry in the player's store, nor a value the game
// would never write (progress below zero, a sound state or a language that does not exist).
const std::map<std::string, PrefRule>& prefTypes() {
    constexpr int levels = GameDirector::kLevelCount;
    static const std::map<std::string, PrefRule> table = [] {
        std::map<std::string, PrefRule> t = {
        {"firstLaunch", {PrefType::Bool}},
        {"Session", {PrefType::Int, 0, INT_MAX}},
        {"SoundStatus", {PrefType::Int, SOUND_AND_MUSIC, SOUND_AND_MUSIC_2}},
        // Past the last level once it is won; the selected level follows it at launch.
        {"completed", {PrefType::Int, 0, levels}},
        {"selected", {PrefType::Int, 0, levels}},
        {"gplayconnected", {PrefType::Bool}},
        {"rateshowed", {PrefType::Bool}},
        {"rateCounter", {PrefType::Int, 0, INT_MAX}},
        {"qx_lang", {PrefType::Int, 0, kLanguageCount - 1}},
        };
        for (const AccessPref& p : accessPrefs()) t[p.key] = {PrefType::Int, p.min, p.max};
        return t;
    }();
    return table;
}

bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && p == end;
}

bool parseBool(const std::string& text, bool& out) {
    if (text == "1" || text == "true") return out = true, true;
    if (text == "0" || text == "false") return out = false, true;
    return false;
}

struct CheckedPref {
    std::string key;
    PrefType type;
    int intValue = 0;
    bool boolValue = false;
};

std::vector<CheckedPref> checkPrefs(const std::vector<std::pair<std::string, std::string>>& prefs) {
    std::vector<CheckedPref> out;
    for (const auto& [key, value] : prefs) {
        auto it = prefTypes().find(key);
        if (it == prefTypes().end()) {
            std::string known;
            for (const auto& entry : prefTypes()) known += (known.empty() ? "" : ", ") + entry.first;
            throw std::invalid_argument("--pref: unknown key \"" + engine::excerpt(key) + "\" (known keys: " + known + ")");
        }
        CheckedPref c{key, it->second.type};
        const PrefRule& rule = it->second;
        const bool ok = c.type == PrefType::Int ? parseInt(value, c.intValue) : parseBool(value, c.boolValue);
        if (!ok)
            throw std::invalid_argument("--pref: \"" + key + "\" takes " +
                                        (c.type == PrefType::Int ? "an integer" : "0, 1, true or false") +
                                        ", not \"" + engine::excerpt(value) + "\"");
        if (c.type == PrefType::Int && (c.intValue < rule.min || c.intValue > rule.max))
            throw std::invalid_argument("--pref: \"" + key + "\" takes " + std::to_string(rule.min) + " to " +
                                        std::to_string(rule.max) + ", not " + std::to_string(c.intValue));
        out.push_back(c);
    }
    return out;
}

class LaunchedGame : public Game {
public:
    LaunchedGame(Start start, std::vector<CheckedPref> prefs) : Game(std::move(start)), prefs_(std::move(prefs)) {}

    bool applicationDidFinishLaunching() override {
        auto store = QxUserDefault::getInstance();
        // Before anything reads the store: an entry the game cannot account for (a damaged
        // key) would otherwise read as a missing value without a word.
        std::vector<std::string> keys;
        for (const auto& entry : prefTypes()) keys.push_back(entry.first);
        store->keepOnlyEntriesOf(keys);
        for (const auto& p : prefs_) {
            if (p.type == PrefType::Int)
                store->setIntegerForKey(p.key, p.intValue);
            else
                store->setBoolForKey(p.key, p.boolValue);
        }
        return Game::applicationDidFinishLaunching();
    }

private:
    std::vector<CheckedPref> prefs_;
};

// The class of the screen shown: the scene's tagged screen (loading, menu), else its first child.
std::string screenClass() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return "";
    if (engine::Node* tagged = scene->getChildByTag(1)) return tagged->getClassName();
    const auto& children = scene->getChildren();
    return children.empty() ? scene->getClassName() : children.front()->getClassName();
}

} // namespace

// Null, with the reason in the log, when an option is wrong: the host then does not launch.
std::unique_ptr<engine::Application> createApplication(const LaunchOptions& options) {
    try {
        auto prefs = checkPrefs(options.prefs);
        if (options.level != -1 && (options.level < 0 || options.level >= GameDirector::kLevelCount))
            throw std::invalid_argument("--level: the index must be 0 to " +
                                        std::to_string(GameDirector::kLevelCount - 1));
        Game::Start start;
        start.level = options.level;
        start.menu = options.menu;
        for (const auto& p : prefs) start.pinned.insert(p.key);
        return std::make_unique<LaunchedGame>(start, std::move(prefs));
    } catch (const std::invalid_argument& e) {
        engine::log(std::string("vellora: ") + e.what());
        return nullptr;
    }
}

bool isLevelInPlay() {
    GameScene* scene = GameScene::getRunning();
    return scene && scene->getLevel() && scene->keyFocus() == nullptr;
}

int levelProgress() { return GameDirector::getInstance()->getLevelCompleted(); }

void dumpGame(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) {
    out.SetObject();
    auto director = GameDirector::getInstance();
    out.AddMember("levelIndex", director->getLevelIndex(), alloc);
    out.AddMember("levelId", director->getLevelId(), alloc);
    out.AddMember("completed", director->getLevelCompleted(), alloc);
    out.AddMember("selected", director->getLevelSelected(), alloc);
    out.AddMember("soundState", director->getSoundState(), alloc);
    out.AddMember("scene", rapidjson::Value(screenClass().c_str(), alloc), alloc);

    rapidjson::Value prefs(rapidjson::kObjectType);
    for (const auto& [key, value] : QxUserDefault::getInstance()->plainEntries())
        prefs.AddMember(rapidjson::Value(key.c_str(), alloc), rapidjson::Value(value.c_str(), alloc), alloc);
    out.AddMember("prefs", prefs, alloc);

    for (const auto& [name, writer] : dumpSections()) {
        rapidjson::Value v;
        writer(v, alloc);
        out.AddMember(rapidjson::Value(name.c_str(), alloc), v, alloc);
    }
}

} // namespace game
