#pragma once
// A headless director at 1280 × 720 with the HD pictures, an empty settings store, fresh
// frame singletons and recording analytics and games services, for the frame tests.
#include <algorithm>

#include "engine/core/Platform.h"
#include "headless_fixture.h"
#include "services/GamesService.h"

namespace frame_test {

using game_test::Event;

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

class FrameFixture : public game_test::HeadlessFixture {
protected:
    void SetUp() override {
        startDirector();
        dataDir_ = openFreshStore("vellora-frame-");
        engine::CallLog::instance().clear();
        engine::setOpenURLEnabled(false); // note the pages, open no browser
        engine::Random::seed(7);
        services::Analytics::install(std::make_unique<game_test::RecordingAnalytics>(&events_));
        auto games = std::make_unique<RecordingGames>(&signIns_);
        games_ = games.get();
        services::GamesService::install(std::move(games));
        resetGameDirectors();
    }
    void TearDown() override {
        stopDirector();
        // The services installed above point into this fixture: the next test gets the
        // defaults back, not pointers to a fixture that is gone.
        services::Analytics::install(nullptr);
        services::GamesService::install(nullptr);
        std::filesystem::remove_all(dataDir_);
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
