#pragma once
// A headless director at 1280 × 720 with the HD pictures and a running scene holding one
// bare level (configured, no delegate), for the gameplay tests.
#include <string>
#include <vector>

#include "game/gameplay/Level.h"
#include "headless_fixture.h"

namespace gameplay_test {

// Remembers every report a level makes.
struct RecordingDelegate : game::LevelDelegate {
    struct Miss { game::Player* player; };
    void playerSwingOutsideScene(game::Level*, game::Player* p) override { misses.push_back({p}); }
    void didHitAllTargets(game::Level*) override { ++completions; }
    std::vector<Miss> misses;
    int completions = 0;
};

class GameplayFixture : public game_test::HeadlessFixture {
protected:
    void SetUp() override { start({1280, 720}); }
    void TearDown() override {
        game::QxTouch3D::resetInstance();
        stopDirector();
    }

    void start(engine::Size frame) {
        startBare(frame, VELLORA_RESOURCES);
        scene = engine::Scene::create();
        level = game::Level::create();
        level->configure();
        scene->addChild(level);
        engine::Director::getInstance()->runWithScene(scene);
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
