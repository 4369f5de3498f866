#pragma once
// A game scene opened by the director, holding a quiet level of its own (one aim, one armed
// player that walks nowhere) so that nothing happens until a test reports an outcome.
#include "game/gameplay/Level.h"
#include "game/play/GameScene.h"
#include "game/play/PauseLayer.h"
#include "game/play/RateLayer.h"
#include "play_fixture.h"

namespace play_test {

class SceneFixture : public PlayFixture {
protected:
    // Opens the level at index with "completed" set, and lets its cover fade away.
    void open(int index, int completed) {
        prefs()->setIntegerForKey("completed", completed);
        auto director = game::GameDirector::getInstance();
        director->loadLevel(index);
        scene_ = director->getGameScene();
        ASSERT_NE(scene_, nullptr);
        swapInQuietLevel();
        frames(130);
    }
    void swapInQuietLevel() {
        engine::Ref<game::Level> old(scene_->getLevel());
        if (old) old->removeFromParent();
        auto level = game::Level::create();
        level->configure();
        auto path = game::Path::createLine(200, 0);
        path->setPosition(640, 200);
        level->addPath(path);
        level->addChild(path);
        auto aim = game::Aim::createWithRadius(60);
        aim->setPosition(200, 600);
        level->addAim(aim);
        level->addChild(aim);
        auto player = game::Player::createWithSize(level->getPlayerSize());
        player->setPosition(900, 300);
        player->setActive(true);
        level->addChild(player);
        level->addPlayer(player);
        level->setLevelDelegate(scene_);
        scene_->assignLevel(level);
        level_ = level;
    }
    static bool touchOn() { return events()->isTouchEnabled(); }
    // Steps frames until the director builds another game scene; the number of frames taken.
    int framesUntilNewScene(int limit) {
        auto director = game::GameDirector::getInstance();
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (director->getGameScene() != scene_) return i;
        }
        return -1;
    }

    game::GameScene* scene_ = nullptr;
    engine::Ref<game::Level> level_;
};

} // namespace play_test
