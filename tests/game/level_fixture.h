#pragma once
// A level built through the catalogue for its id (or by a factory of its own) and run alone
// in a scene of its own on a headless director of a chosen screen size, its outcomes counted,
// with the sounds it played.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

class LevelFixture : public HeadlessFixture {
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
        return host<L>([id] { return game::createLevel(id); }, frame);
    }
    // The same for a level that make builds once the director runs.
    template <class L, class Make>
    L* host(Make make, engine::Size frame = {1280, 720}) {
        startBare(frame, VELLORA_RESOURCES);
        scene = engine::Scene::create();
        level = engine::Ref<game::Level>(make().get());
        if (!level) return nullptr;
        level->setLevelDelegate(&outcomes);
        scene->addChild(level);
        engine::Director::getInstance()->runWithScene(scene);
        return dynamic_cast<L*>(level.get());
    }

    static void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }
    static engine::Vec2 worldOf(const engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    // The effects played since the log was last cleared, by file name.
    static std::vector<std::string> effects() {
        std::vector<std::string> names;
        for (const auto& r : engine::CallLog::instance().records())
            if (r.service == "audio" && r.call == "playEffect") names.push_back(r.args[0].text);
        return names;
    }

    engine::Ref<engine::Scene> scene;
    engine::Ref<game::Level> level;
    OutcomeCounter outcomes;
};

} // namespace game_test
