// The first three levels as a player meets them: the tap lesson, "blue shoots first" and the
// circle, built from their recipes and played through a headless director.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "game/levels/Level0.h"
#include "game/levels/LevelCatalogue.h"
#include "headless_fixture.h"

namespace {

using engine::Vec2;

struct CountingDelegate : game::LevelDelegate {
    void playerSwingOutsideScene(game::Level*, game::Player*) override { ++misses; }
    void didHitAllTargets(game::Level*) override { ++completions; }
    int misses = 0;
    int completions = 0;
};

class LevelsFixture : public game_test::HeadlessFixture {
protected:
    void SetUp() override { reset(VELLORA_RESOURCES); }
    void TearDown() override {
        game::QxTouch3D::resetInstance();
        stopDirector();
        game::PathParser::resetInstance();
    }

    void reset(const std::string& resources) { startBare({1280, 720}, resources); }

    // Builds level id in a running scene, its outcomes counted.
    game::Level0* open(int id) {
        scene = engine::Scene::create();
        level = game::Level0::create();
        level->configure(id);
        level->setLevelDelegate(&delegate);
        scene->addChild(level);
        engine::Director::getInstance()->runWithScene(scene);
        return level.get();
    }

    static void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }
    static void tap() {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->touchBegan(0, {640, 360}, 0, 0);
        events->touchEnded(0, {640, 360});
    }

    template <class Test>
    int countPlayers(Test test) const {
        const auto players = level->getPlayers();
        return static_cast<int>(std::count_if(players.begin(), players.end(), [&](const auto& p) { return test(*p); }));
    }
    int flying() const { return countPlayers([](const game::Player& p) { return p.getSwing(); }); }
    int armed() const { return countPlayers([](const game::Player& p) { return p.getIsActive(); }); }
    engine::Label* label() const {
        for (const auto& child : level->getChildren())
            if (auto* l = dynamic_cast<engine::Label*>(child.get())) return l;
        return nullptr;
    }
    static Vec2 world(const engine::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }

    CountingDelegate delegate;
    engine::Ref<engine::Scene> scene;
    engine::Ref<game::Level0> level;
};

TEST_F(LevelsFixture, EachLessonBuildsItsTracksPlayersAndTargets) {
    struct Case {
        int id;
        size_t paths, players, aims;
        int active;
        const char* label; // nullptr: no label
    };
    const Case cases[] = {
        {0, 1, 1, 1, 1, "tap to hit"},
        {2, 1, 2, 2, 1, "blue shoots first"},
        {1, 1, 1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.id);
        EXPECT_EQ(level->getPaths().size(), c.paths);
        EXPECT_EQ(level->getPlayers().size(), c.players);
        EXPECT_EQ(level->getAims().size(), c.aims);
        EXPECT_EQ(armed(), c.active);
        engine::Label* hint = label();
        if (!c.label) {
            EXPECT_EQ(hint, nullptr);
            continue;
        }
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->getString(), c.label);
        EXPECT_EQ(hint->getOpacity(), 0);
        EXPECT_EQ(hint->getColor(), (engine::Color3B{209, 193, 160}));
        EXPECT_NEAR(hint->getContentSize().height * hint->getScale(), 0.06f * 720, 0.5f);
    }
}

TEST_F(LevelsFixture, IdsWithoutARecipeBuildOnlyTheBase) {
    auto base = game::Level::create();
    base->configure();
    const size_t baseChildren = base->getChildren().size();
    for (int id : {3, 8, 35, 36, 58, 59, 65, 69, 100, -1}) {
        SCOPED_TRACE(id);
        open(id);
        EXPECT_EQ(level->getChildren().size(), baseChildren);
        EXPECT_TRUE(level->getPaths().empty());
        EXPECT_TRUE(level->getPlayers().empty());
        EXPECT_TRUE(level->getAims().empty());
        EXPECT_FALSE(level->launchCallback);
    }
}

TEST_F(LevelsFixture, TheDirectorBuildsEveryLevelOfThePlayOrder) {
    auto director = game::GameDirector::getInstance();
    for (int id : director->getLevels()) {
        SCOPED_TRACE(id);
        engine::Ref<game::Level> built = director->getLevelById(id);
        ASSERT_TRUE(built);
        // A special level's class stands in for its id once it exists; every other is standard.
        if (!game::isSpecialLevel(id)) {
            EXPECT_EQ(built->getClassName(), "Level0");
        }
        EXPECT_NE(built->getStageFrame(), nullptr); // the base set-up ran
    }
    EXPECT_EQ(director->getLevelById(0)->getPlayers().size(), 1u);
}

// A tap while the lesson's players are still sliding in launches nothing and arms nobody;
// the first tap after the slide launches the blue player and hides the hint.
TEST_F(LevelsFixture, LessonsIgnoreTapsDuringTheOpeningSlide) {
    struct Case { int id; float slide; };
    for (const Case c : {Case{0, 2.0f}, Case{2, 3.0f}}) {
        SCOPED_TRACE(c.id);
        open(c.id);
        frames(1);
        tap();
        frames(1);
        seconds(c.slide * 0.5f);
        tap();
        frames(1);
        EXPECT_EQ(flying(), 0);
        for (const auto& p : level->getPlayers()) EXPECT_FALSE(p->getCanHitAim());
        EXPECT_EQ(armed(), 1);

        seconds(c.slide * 0.5f + 0.1f);
        EXPECT_TRUE(level->getPlayers().front()->getCanHitAim());
        seconds(1.4f);
        EXPECT_EQ(label()->getOpacity(), 255);

        tap();
        frames(1);
        EXPECT_EQ(flying(), 1);
        seconds(0.3f);
        EXPECT_EQ(label()->getOpacity(), 0);
    }
}

TEST_F(LevelsFixture, OneTapAfterTheSlideWinsTheTapLesson) {
    open(0);
    seconds(2.1f);
    tap();
    seconds(1.0f);
    EXPECT_TRUE(level->getAims().empty());
    EXPECT_TRUE(level->getPlayers().empty());
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_EQ(delegate.misses, 0);
}

// Player B stops where the slide leaves it; the first launch sends it on to the bottom-left
// corner and round the triangle for ever, and the hook that did so is gone.
TEST_F(LevelsFixture, TheFirstLaunchSetsTheBrownPlayerCirclingOnce) {
    open(2);
    game::Path* triangle = level->getPaths().front().get();
    const std::vector<Vec2> dots = triangle->getPoints();
    ASSERT_GE(dots.size(), 36u);
    game::Player* blue = level->getPlayers()[0].get();
    game::Player* brown = level->getPlayers()[1].get();
    EXPECT_EQ(brown->getPosition(), dots[0]);

    seconds(3.0f);
    EXPECT_NEAR(blue->getPosition().distance(dots[35]), 0, 0.01f);
    frames(10);
    const Vec2 halted = brown->getPosition();
    EXPECT_EQ(brown->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(level->launchCallback);

    tap();
    frames(1);
    EXPECT_FALSE(level->launchCallback);
    EXPECT_TRUE(blue->getSwing());
    EXPECT_EQ(blue->getParent(), level.get());
    EXPECT_NE(brown->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(brown->getIsActive()); // armed by the tap

    // An action started by a tap takes its first step a frame later: allow a frame's walk.
    const float frameWalk = 3;
    seconds(1.0f);
    EXPECT_NE(brown->getPosition(), halted);
    EXPECT_NEAR(brown->getPosition().distance(dots[28]), 0, frameWalk);
    for (int corner : {0, 14, 28, 0}) {
        seconds(2.0f);
        EXPECT_NEAR(brown->getPosition().distance(dots[static_cast<size_t>(corner)]), 0, frameWalk) << corner;
    }
    EXPECT_NE(brown->getNumberOfRunningActions(), 0);

    // The second tap launches the brown player from the track without the hook coming back.
    tap();
    frames(1);
    EXPECT_TRUE(brown->getSwing());
    EXPECT_EQ(brown->getParent(), level.get());
    EXPECT_FALSE(level->launchCallback);
}

TEST_F(LevelsFixture, TheTriangleIsEvenWithCornersOnItsLessonDots) {
    open(2);
    const std::vector<Vec2> dots = level->getPaths().front()->getPoints();
    ASSERT_GE(dots.size(), 36u);
    const float side = dots[0].distance(dots[1]);
    for (size_t i = 0; i < dots.size(); ++i)
        EXPECT_NEAR(dots[i].distance(dots[(i + 1) % dots.size()]), side, 0.02f * side) << i;
    const auto top = std::max_element(dots.begin(), dots.end(), [](Vec2 a, Vec2 b) { return a.y < b.y; });
    EXPECT_EQ(top - dots.begin(), 0);
    EXPECT_NEAR(dots[14].y, dots[28].y, 0.01f);      // the bottom corners
    EXPECT_GT(dots[14].x, dots[28].x);               // walked clockwise
    EXPECT_NEAR(dots[14].distance(dots[0]), dots[14].distance(dots[28]), 0.01f * side * 14);
    EXPECT_NEAR(dots[35].y, 0.5f * (dots[0].y + dots[14].y), 0.5f); // level with the centre
}

TEST_F(LevelsFixture, TheCirclePlayerWalksFromItsStartingStep) {
    open(1);
    game::Player* player = level->getPlayers().front().get();
    EXPECT_EQ(player->getParent(), level.get());
    EXPECT_FLOAT_EQ(player->getPathStep(), 95);
    EXPECT_FLOAT_EQ(player->getSpeedScale(), 0.85f);
    EXPECT_TRUE(player->getAutoRotate());
    seconds(1.0f);
    // 0.85 × 10 % a second: past the top and on round.
    EXPECT_NEAR(player->getPathStep(), 95 + 8.5f - 100, 0.2f);
    EXPECT_TRUE(player->getCanHitAim());
}

// Without the shape file or the font the lessons still build and play: an empty triangle, a
// label that lays out nothing, and no read past the end of the track.
TEST_F(LevelsFixture, LessonsBuildWithoutTheirResources) {
    const auto empty = std::filesystem::temp_directory_path() / "vellora-levels-no-resources";
    std::filesystem::create_directories(empty);
    reset(empty.string());
    for (int id : {0, 2, 1}) {
        SCOPED_TRACE(id);
        open(id);
        seconds(3.5f);
        tap();
        seconds(1.0f);
        if (engine::Label* hint = label()) {
            EXPECT_TRUE(std::isfinite(hint->getScale()));
        }
    }
    std::filesystem::remove_all(empty);
}

} // namespace
