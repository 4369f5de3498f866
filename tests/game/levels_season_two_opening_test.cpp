// What the replays of the second season's opening cannot show: the coffee that sinks as the
// cup is emptied, and the shapes of every standard level shrinking on a 4:3 screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/levels/Level0.h"
#include "game/levels/LevelCatalogue.h"
#include "game/levels/recipes/Recipes.h"
#include "headless_fixture.h"

namespace {

using engine::Vec2;

class SeasonTwoOpening : public game_test::HeadlessFixture {
protected:
    void TearDown() override {
        game::QxTouch3D::resetInstance();
        stopDirector();
        game::PathParser::resetInstance();
    }

    // Level id built at a window of frame pixels, running in a scene of its own.
    game::Level0* open(int id, engine::Size frame = {1280, 720}) {
        startBare(frame, VELLORA_RESOURCES);
        scene = engine::Scene::create();
        level = game::Level0::create();
        level->configure(id);
        scene->addChild(level);
        engine::Director::getInstance()->runWithScene(scene);
        return level.get();
    }
    static void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }

    engine::Ref<engine::Scene> scene;
    engine::Ref<game::Level0> level;
};

// The cup of id 43: its paths are the bottom, middle, top, handle and coffee, in that order.
TEST_F(SeasonTwoOpening, TheCoffeeSinksAsTheCupIsEmptied) {
    struct Case {
        const char* what;
        size_t playersLeft;     // after the hit that calls the hook
        float drop;             // × the bottom's height, how far the surface has sunk
        bool endsFade, allFade; // which dots of the surface have faded out
    };
    const Case cases[] = {
        {"two left: a first sip", 2, 0.437f, true, false},
        {"one left: down to the bottom", 1, -1, true, true}, // -1: at the cup's bottom edge
        {"none left", 0, 0, false, false},
        {"all three left", 3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(43);
        const auto paths = level->getPaths();
        ASSERT_EQ(paths.size(), 5u);
        const game::Path* bottom = paths[0].get();
        game::Path* wave = paths[4].get();
        const float bottomHeight = bottom->getContentSize().height;
        const Vec2 start = wave->getPosition();
        ASSERT_GT(wave->getDots().size(), 2u);

        auto players = level->getPlayers();
        ASSERT_EQ(players.size(), 3u);
        EXPECT_EQ(players[2]->getParent(), wave); // the last player rides the coffee
        players.resize(std::min(players.size(), c.playersLeft));
        level->setPlayers(players);
        ASSERT_TRUE(level->hitTargetCallback);
        level->hitTargetCallback(level->getAims().front().get(), nullptr);
        seconds(2.0f);

        const float expected = c.drop < 0 ? bottom->getPositionY() - 0.5f * bottomHeight
                                          : start.y - c.drop * bottomHeight;
        EXPECT_NEAR(wave->getPositionY(), expected, 0.5f);
        EXPECT_FLOAT_EQ(wave->getPositionX(), start.x);
        const auto dots = wave->getDots();
        EXPECT_EQ(dots.front()->getOpacity() == 0, c.endsFade);
        EXPECT_EQ(dots.back()->getOpacity() == 0, c.endsFade);
        EXPECT_EQ(dots[dots.size() / 2]->getOpacity() == 0, c.allFade);
    }
}

// The second sip comes while the first is still sinking: the surface stops where it is and goes
// straight on down to the cup's bottom edge.
TEST_F(SeasonTwoOpening, ASecondSipOvertakesTheFirst) {
    open(43);
    const auto paths = level->getPaths();
    ASSERT_EQ(paths.size(), 5u);
    const game::Path* bottom = paths[0].get();
    const game::Path* wave = paths[4].get();
    auto players = level->getPlayers();
    ASSERT_EQ(players.size(), 3u);
    players.erase(players.begin());
    level->setPlayers(players);
    level->hitTargetCallback(nullptr, nullptr);
    seconds(0.5f);
    players.erase(players.begin());
    level->setPlayers(players);
    level->hitTargetCallback(nullptr, nullptr);
    seconds(1.5f);
    EXPECT_NEAR(wave->getPositionY(), bottom->getPositionY() - 0.5f * bottom->getContentSize().height, 0.5f);
}

// Every standard level in the catalogue when the test runs: on a 4:3 screen each of its
// shape paths stands at 0.75 of the scale it has on a wide screen, but for the few shapes
// that keep their full size there.
TEST_F(SeasonTwoOpening, ShapesShrinkOnAFourByThreeScreen) {
    struct FullSize {
        int id;
        const char* shape;
    };
    const FullSize fullSize[] = {{15, "bird"}, {56, "stairs_zigzag"}};
    auto keepsFullSize = [&](int id) {
        for (const FullSize& f : fullSize)
            if (f.id == id) return true;
        return false;
    };
    auto shapeScales = [&](int id, engine::Size frame) {
        std::vector<float> scales;
        for (const auto& path : open(id, frame)->getPaths())
            if (path->getType() == game::PATH::SHAPE) scales.push_back(path->getPathScale());
        return scales;
    };

    int checked = 0;
    for (int id = 0; id <= 68; ++id) {
        if (game::isSpecialLevel(id) || !game::findRecipe(id)) continue;
        SCOPED_TRACE(id);
        const std::vector<float> wide = shapeScales(id, {1280, 720});
        const std::vector<float> narrow = shapeScales(id, {1024, 768});
        ASSERT_EQ(narrow.size(), wide.size());
        const float ratio = keepsFullSize(id) ? 1.0f : 0.75f;
        for (size_t i = 0; i < wide.size(); ++i) EXPECT_FLOAT_EQ(narrow[i], ratio * wide[i]) << "shape path " << i;
        checked += wide.empty() ? 0 : 1;
    }
    EXPECT_GT(checked, 0); // the catalogue has shape levels to look at
}

} // namespace
