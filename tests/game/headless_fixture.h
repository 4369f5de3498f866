#pragma once
// What the headless game tests start from: a director at a window's size drawing the HD
// pictures, a settings folder of the test's own, whole frames and taps, and analytics that
// keep what they are told. The fixtures of each area build on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/base/Random.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/PathParser.h"
#include "game/gameplay/QxTouch3D.h"
#include "services/Analytics.h"

namespace game_test {

struct Event {
    std::string category, action, label;
    bool operator==(const Event&) const = default;
};

// Keeps every event it is told, in order.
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

class HeadlessFixture : public ::testing::Test {
protected:
    // A fresh director with a window of frame pixels, drawing the HD pictures under resources.
    static void startDirector(engine::Size frame = {1280, 720}, const std::string& resources = VELLORA_RESOURCES) {
        engine::Director::resetInstance();
        auto* d = engine::Director::getInstance();
        d->setFrameSize(frame);
        engine::FileUtils::getInstance()->setResourceRoot(resources);
        engine::FileUtils::getInstance()->setSearchPaths({"HD"});
        d->setContentScaleFactor(0.75f);
    }
    // An emptied folder named after prefix, this test and this process (two builds' suites may
    // run at once), with the settings store opened on it.
    static std::filesystem::path openFreshStore(const std::string& prefix) {
        const auto dir = std::filesystem::temp_directory_path() /
                         (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                          std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        engine::KeyValueStore::getInstance()->clearForTests();
        engine::KeyValueStore::getInstance()->open(dir.string());
        return dir;
    }
    static void resetGameDirectors() {
        game::GameDirector::resetInstance();
        game::SpaceDirector::resetInstance();
    }
    // For the tests that build a level by hand: a fresh director, a store that lives only in
    // memory, an empty call log, seed 7 and fresh game singletons, the shape parser too.
    static void startBare(engine::Size frame, const std::string& resources) {
        game::QxTouch3D::resetInstance();
        startDirector(frame, resources);
        engine::KeyValueStore::getInstance()->clearForTests();
        engine::CallLog::instance().clear();
        engine::Random::seed(7);
        resetGameDirectors();
        game::PathParser::resetInstance();
    }
    // Ends a test: the game's director, then the engine's, and an empty store.
    static void stopDirector() {
        game::GameDirector::resetInstance();
        engine::Director::resetInstance();
        engine::KeyValueStore::getInstance()->clearForTests();
    }

    // Steps whole frames of 1/60 s.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(false);
    }
    // Finger 0 goes down in one frame and up in the next.
    static void tap(engine::Vec2 at) {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->touchBegan(0, at, 0, 0);
        frames(1);
        events->touchEnded(0, at);
        frames(1);
    }
};

} // namespace game_test
