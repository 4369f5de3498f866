#pragma once
// A headless director at 1280 × 720 with the HD pictures, an empty settings store, fresh game
// singletons, and analytics and games services that keep what they are told, for the tests
// of the buttons, the language and level play.
#include <cstdlib>

#include "game/frame/QxUserDefault.h"
#include "headless_fixture.h"
#include "services/GamesService.h"

namespace play_test {

using game_test::Event;

struct GamesCall {
    std::string call, name;
    long value;
    bool operator==(const GamesCall&) const = default;
};

class KeepingGames : public services::GamesService {
public:
    explicit KeepingGames(std::vector<GamesCall>* calls) : calls_(calls) {}
    void init() override {}
    void setListener(services::GamesServiceListener*) override {}
    void signIn() override {}
    bool isSignedIn() const override { return true; }
    void submitScore(const std::string& board, long score) override { calls_->push_back({"score", board, score}); }
    void setAchievementSteps(const std::string& name, int steps) override {
        calls_->push_back({"steps", name, steps});
    }
    void showAllLeaderboards() override {}
    long bestScore(const std::string&) const override { return 0; }
    int achievementSteps(const std::string&) const override { return 0; }

private:
    std::vector<GamesCall>* calls_;
};

class PlayFixture : public game_test::HeadlessFixture {
protected:
    void SetUp() override {
        startDirector();
        dataDir_ = openFreshStore("vellora-play-");
        engine::CallLog::instance().clear();
        engine::Random::seed(7);
        services::Analytics::install(std::make_unique<game_test::RecordingAnalytics>(&events_));
        services::GamesService::install(std::make_unique<KeepingGames>(&games_));
        resetGameDirectors();
        game::QxTouch3D::resetInstance();
        setenv("VELLORA_ONLINE", "1", 1);
    }
    void TearDown() override {
        stopDirector();
        // The services installed above point into this fixture: the next test gets the
        // defaults back, not pointers to a fixture that is gone.
        services::Analytics::install(nullptr);
        services::GamesService::install(nullptr);
        std::filesystem::remove_all(dataDir_);
        unsetenv("VELLORA_ONLINE");
    }
    static engine::EventDispatcher* events() { return engine::Director::getInstance()->getEventDispatcher(); }
    static std::shared_ptr<game::QxUserDefault> prefs() { return game::QxUserDefault::getInstance(); }
    // A running scene holding one node, so that its actions and touches work.
    static engine::Scene* runWith(engine::Node* node) {
        auto scene = engine::Scene::create();
        scene->addChild(node);
        auto* d = engine::Director::getInstance();
        if (d->getRunningScene()) d->replaceScene(scene);
        else d->runWithScene(scene);
        frames(1);
        return scene;
    }
    static std::vector<engine::CallRecord> calls(const std::string& service, const std::string& call) {
        std::vector<engine::CallRecord> out;
        for (const auto& r : engine::CallLog::instance().records())
            if (r.service == service && r.call == call) out.push_back(r);
        return out;
    }
    int countEvents(const std::string& action) const {
        int n = 0;
        for (const auto& e : events_) n += e.action == action;
        return n;
    }

    std::filesystem::path dataDir_;
    std::vector<Event> events_;
    std::vector<GamesCall> games_;
};

} // namespace play_test
