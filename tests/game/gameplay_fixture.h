#pragma once
// A headless director at 1280 × 720 with the HD pictures and a running scene holding one
// bare level (configured, no delegate), for the gameplay tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/PathParser.h"
#include "game/gameplay/QxTouch3D.h"

namespace gameplay_test {

// Remembers every report a level makes.
struct RecordingDelegate : game::LevelDelegate {
    struct Miss { game::Player* player; };
    void playerSwingOutsideScene(game::Level*, game::Player* p) override { misses.push_back({p}); }
    void didHitAllTargets(game::Level*) override { ++completions; }
    std::vector<Miss> misses;
    int completions = 0;
};

class GameplayFixture : public ::testing::Test {
protected:
    void SetUp() override { start({1280, 720}); }
    void TearDown() override {
        game::QxTouch3D::resetInstance();
        game::GameDirector::resetInstance();
        engine::Director::resetInstance();
        engine::KeyValueStore::getInstance()->clearForTests();
    }

    void start(engine::Size frame) {
        game::QxTouch3D::resetInstance();
        engine::Director::resetInstance();
        auto* d = engine::Director::getInstance();
        d->setFrameSize(frame);
        engine::FileUtils::getInstance()->setResourceRoot(VELLORA_RESOURCES);
        engine::FileUtils::getInstance()->setSearchPaths({"HD"});
        d->setContentScaleFactor(0.75f);
        engine::KeyValueStore::getInstance()->clearForTests();
        engine::CallLog::instance().clear();
        engine::Random::seed(7);
        game::GameDirector::resetInstance();
        game::SpaceDirector::resetInstance();
        game::PathParser::resetInstance();
        scene = engine::Scene::create();
        level = game::Level::create();
        level->configure();
        scene->addChild(level);
        d->runWithScene(scene);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(false);
    }
    void tap(int id = 0) {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->touchBegan(id, {640, 360}, 0, 0);
        events->touchEnded(id, {640, 360});
    }
    // A still player (no spin) of the level's size, a child of the level at p.
    game::Player* addPlayer(engine::Vec2 p, float rotation, bool active, int type = game::Player::kDrop) {
        auto player = game::Player::createWithSize(level->getPlayerSize(), type);
        player->setAutoRotate(false);
        player->setRotation(rotation);
        player->setPosition(p);
        player->setActive(active);
        level->addChild(player);
        level->addPlayer(player);
        return player;
    }
    game::Aim* addAim(engine::Vec2 p, float size) {
        auto aim = game::Aim::createWithRadius(size);
        aim->setPosition(p);
        level->addChild(aim);
        level->addAim(aim);
        return aim;
    }
    static int playedEffects(const std::string& file) {
        int n = 0;
        for (const auto& r : engine::CallLog::instance().records())
            if (r.service == "audio" && r.call == "playEffect" && !r.args.empty() && r.args[0].text == file) ++n;
        return n;
    }

    engine::Ref<engine::Scene> scene;
    engine::Ref<game::Level> level;
};

} // namespace gameplay_test
