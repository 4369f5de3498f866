#pragma once
// The special levels built through the catalogue for their id and run in a scene of their
// own, their outcomes counted, on a headless director of a chosen screen size.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gameplay/Level.h"
#include "game/levels/LevelCatalogue.h"
#include "headless_fixture.h"

namespace game_test {

struct OutcomeCounter : game::LevelDelegate {
    void playerSwingOutsideScene(game::Level*, game::Player*) override { ++misses; }
    void didHitAllTargets(game::Level*) override { ++completions; }
    void didFinishedLastLevelStart(game::Level*) override { ++finaleStarts; }
    void didFinishedLastLevel(game::Level*) override { ++finaleEnds; }
    int misses = 0, completions = 0, finaleStarts = 0, finaleEnds = 0;
};

class SpecialLevelFixture : public HeadlessFixture {
protected:
    void TearDown() override {
        level = nullptr;
        scene = nullptr;
        game::QxTouch3D::resetInstance();
        stopDirector();
        game::PathParser::resetInstance();
    }

    // Builds level id on a screen of frame pixels, in a running scene.
    template <class L>
    L* open(int id, engine::Size frame = {1280, 720}) {
        startBare(frame, VELLORA_RESOURCES);
        scene = engine::Scene::create();
        level = game::createLevel(id);
        level->setLevelDelegate(&outcomes);
        scene->addChild(level);
        engine::Director::getInstance()->runWithScene(scene);
        return dynamic_cast<L*>(level.get());
    }

    static void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }
    static engine::Vec2 worldOf(const engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    engine::Ref<engine::Scene> scene;
    engine::Ref<game::Level> level;
    OutcomeCounter outcomes;
};

} // namespace game_test
