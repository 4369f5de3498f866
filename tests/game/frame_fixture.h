#pragma once
// A headless director at 1280 × 720 with the HD pictures, an empty settings store, fresh
// frame singletons and recording analytics and games services, for the frame tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Platform.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/frame/SpaceDirector.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace frame_test {

struct Event { std::string category, action, label; };

class RecordingAnalytics : public services::Analytics {
public:
    explicit RecordingAnalytics(std::vector<Event>* events) : events_(events) {}
    void init() override {}
    void startSession() override {}
    void logEvent(const std::string& c, const std::string& a, const std::string& l, long) override {
        events_->push_back({c, a, l});
    }

private:
    std::vector<Event>* events_;
};

class RecordingGames : public services::GamesService {
public:
    explicit RecordingGames(int* signIns) : signIns_(signIns) {}
    void init() override {}
    void setListener(services::GamesServiceListener* l) override { listener = l; }
    void signIn() override { ++*signIns_; }
    bool isSignedIn() const override { return false; }
    void submitScore(const std::string&, long) override {}
    void setAchievementSteps(const std::string&, int) override {}
    void showAllLeaderboards() override {}
    long bestScore(const std::string&) const override { return 0; }
    int achievementSteps(const std::string&) const override { return 0; }
    services::GamesServiceListener* listener = nullptr;

private:
    int* signIns_;
};

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::resetInstance();
        auto* d = engine::Director::getInstance();
        d->setFrameSize({1280, 720});
        engine::FileUtils::getInstance()->setResourceRoot(VELLORA_RESOURCES);
        engine::FileUtils::getInstance()->setSearchPaths({"HD"});
        d->setContentScaleFactor(0.75f);
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("vellora-frame-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dataDir_);
        engine::KeyValueStore::getInstance()->clearForTests();
        engine::KeyValueStore::getInstance()->open(dataDir_.string());
        engine::CallLog::instance().clear();
        engine::setOpenURLEnabled(false); // note the pages, open no browser
        engine::Random::seed(7);
        services::Analytics::install(std::make_unique<RecordingAnalytics>(&events_));
        auto games = std::make_unique<RecordingGames>(&signIns_);
        games_ = games.get();
        services::GamesService::install(std::move(games));
        game::GameDirector::resetInstance();
        game::SpaceDirector::resetInstance();
    }
    void TearDown() override {
        game::GameDirector::resetInstance();
        engine::Director::resetInstance();
        engine::KeyValueStore::getInstance()->clearForTests();
        std::filesystem::remove_all(dataDir_);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(false);
    }
    // Records of one service, in order.
    static std::vector<engine::CallRecord> calls(const std::string& service) {
        std::vector<engine::CallRecord> out;
        for (const auto& r : engine::CallLog::instance().records())
            if (r.service == service) out.push_back(r);
        return out;
    }
    // The class of the screen the running scene shows.
    static std::string screen() {
        engine::Scene* s = engine::Director::getInstance()->getRunningScene();
        if (!s || s->getChildren().empty()) return "";
        if (auto* tagged = s->getChildByTag(1)) return tagged->getClassName();
        return s->getChildren().front()->getClassName();
    }

    std::filesystem::path dataDir_;
    std::vector<Event> events_;
    int signIns_ = 0;
    RecordingGames* games_ = nullptr;
};

} // namespace frame_test
