#pragma once
// A special level built through the catalogue for its id, running alone in a scene of its
// own with its outcomes counted, and the sounds it plays.
#include <cmath>
#include <string>
#include <vector>

#include "game/levels/LevelCatalogue.h"
#include "headless_fixture.h"

namespace special_test {

struct CountingDelegate : game::LevelDelegate {
    void playerSwingOutsideScene(game::Level*, game::Player*) override { ++misses; }
    void didHitAllTargets(game::Level*) override { ++completions; }
    void didFinishedLastLevelStart(game::Level*) override { ++finaleStarts; }
    void didFinishedLastLevel(game::Level*) override { ++finaleEnds; }
    int misses = 0, completions = 0, finaleStarts = 0, finaleEnds = 0;
};

class SpecialFixture : public game_test::HeadlessFixture {
protected:
    void SetUp() override { startBare({1280, 720}, VELLORA_RESOURCES); }
    void TearDown() override {
        level_ = nullptr;
        scene_ = nullptr;
        game::QxTouch3D::resetInstance();
        stopDirector();
        game::PathParser::resetInstance();
    }

    template <class T>
    T* open(int id) {
        return host(engine::Ref<T>(dynamic_cast<T*>(game::createLevel(id).get())));
    }
    // Runs level alone in a new scene, its outcomes counted.
    template <class T>
    T* host(engine::Ref<T> level) {
        if (!level) return nullptr;
        scene_ = engine::Scene::create();
        level_ = level.get();
        level_->setLevelDelegate(&delegate_);
        scene_->addChild(level_);
        engine::Director::getInstance()->runWithScene(scene_);
        frames(1);
        return level.get();
    }

    static void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }
    // The effects played since the log was last cleared, by file name.
    static std::vector<std::string> effects() {
        std::vector<std::string> names;
        for (const auto& r : engine::CallLog::instance().records())
            if (r.service == "audio" && r.call == "playEffect") names.push_back(r.args[0].text);
        return names;
    }
    static engine::Vec2 world(const engine::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }

    CountingDelegate delegate_;
    engine::Ref<engine::Scene> scene_;
    engine::Ref<game::Level> level_;
};

} // namespace special_test
