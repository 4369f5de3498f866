#pragma once
// A headless director at 1280 × 720 with the HD pictures, an empty settings store, fresh game
// singletons, and analytics and games services that keep what they are told, for the tests
// of the buttons, the language and level play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/QxTouch3D.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace play_test {

struct Event {
    std::string category, action, label;
    bool operator==(const Event&) const = default;
};

struct GamesCall {
    std::string call, name;
    long value;
    bool operator==(const GamesCall&) const = default;
};

class KeepingAnalytics : public services::Analytics {
public:
    explicit KeepingAnalytics(std::vector<Event>* events) : events_(events) {}
    void init() override {}
    void startSession() override {}
    void logEvent(const std::string& c, const std::string& a, const std::string& l, long) override {
        events_->push_back({c, a, l});
    }

private:
    std::vector<Event>* events_;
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

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::resetInstance();
        auto* d = engine::Director::getInstance();
        d->setFrameSize({1280, 720});
        engine::FileUtils::getInstance()->setResourceRoot(VELLORA_RESOURCES);
        engine::FileUtils::getInstance()->setSearchPaths({"HD"});
        d->setContentScaleFactor(0.75f);
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("vellora-play-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dataDir_);
        engine::KeyValueStore::getInstance()->clearForTests();
        engine::KeyValueStore::getInstance()->open(dataDir_.string());
        engine::CallLog::instance().clear();
        engine::Random::seed(7);
        services::Analytics::install(std::make_unique<KeepingAnalytics>(&events_));
        services::GamesService::install(std::make_unique<KeepingGames>(&games_));
        game::GameDirector::resetInstance();
        game::SpaceDirector::resetInstance();
        game::QxTouch3D::resetInstance();
        setenv("VELLORA_ONLINE", "1", 1);
    }
    void TearDown() override {
        game::GameDirector::resetInstance();
        engine::Director::resetInstance();
        engine::KeyValueStore::getInstance()->clearForTests();
        std::filesystem::remove_all(dataDir_);
        unsetenv("VELLORA_ONLINE");
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(false);
    }
    static engine::EventDispatcher* events() { return engine::Director::getInstance()->getEventDispatcher(); }
    // Finger 0 goes down in one frame and up in the next.
    static void tap(engine::Vec2 at) {
        events()->touchBegan(0, at, 0, 0);
        frames(1);
        events()->touchEnded(0, at);
        frames(1);
    }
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
