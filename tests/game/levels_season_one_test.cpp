// The first season's level with a hook of its own: the face of id 28 smiles when its own
// drop is the last one left and the last target is the one above it, and frowns when the
// last target is one its drop cannot reach; at any other moment it keeps its straight mouth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gameplay/PathParser.h"
#include "game/gameplay/QxTouch3D.h"
#include "game/levels/Level0.h"
#include "headless_fixture.h"

namespace {

class SmileFixture : public game_test::HeadlessFixture {
protected:
    void SetUp() override {
        startBare({1280, 720}, VELLORA_RESOURCES);
        level = game::Level0::create();
        level->configure(28);
    }
    void TearDown() override {
        level = nullptr;
        game::QxTouch3D::resetInstance();
        stopDirector();
        game::PathParser::resetInstance();
    }

    engine::Ref<game::Level0> level;
};

TEST_F(SmileFixture, TheFaceMorphsByTheLastTargetOnlyWhenItsOwnDropIsAloneWithIt) {
    const auto paths = level->getPaths();
    const auto players = level->getPlayers();
    const auto aims = level->getAims();
    ASSERT_EQ(paths.size(), 3u);
    ASSERT_EQ(players.size(), 3u);
    ASSERT_EQ(aims.size(), 3u);
    ASSERT_TRUE(level->hitTargetCallback);
    game::Path* face = paths[2].get();
    ASSERT_EQ(players[2]->getPath(), face);
    // The side targets are tagged 0, the one above the face 1.
    ASSERT_EQ(aims[0]->getTag(), 0);
    ASSERT_EQ(aims[1]->getTag(), 1);
    ASSERT_EQ(aims[2]->getTag(), 0);

    enum Who { leftDrop, rightDrop, faceDrop };
    enum Target { leftAim, topAim, rightAim };
    struct Case {
        const char* what;
        std::vector<Who> playersLeft;
        std::vector<Target> aimsLeft;
        const char* becomes; // nullptr: the mouth stays as it is
    };
    const Case cases[] = {
        {"the face's drop alone with the target above", {faceDrop}, {topAim}, "smile_yes"},
        {"the face's drop alone with a side target", {faceDrop}, {leftAim}, "smile_no"},
        {"the face's drop alone with the other side target", {faceDrop}, {rightAim}, "smile_no"},
        {"another drop still in play", {rightDrop, faceDrop}, {topAim}, nullptr},
        {"a circle's drop is the one left", {rightDrop}, {topAim}, nullptr},
        {"two targets left", {faceDrop}, {topAim, rightAim}, nullptr},
        {"no target left", {faceDrop}, {}, nullptr},
        {"no drop left", {}, {leftAim}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level = game::Level0::create();
        level->configure(28);
        const auto allPlayers = level->getPlayers();
        const auto allAims = level->getAims();
        face = level->getPaths()[2].get();
        std::vector<engine::Ref<game::Player>> keepPlayers;
        for (Who w : c.playersLeft) keepPlayers.push_back(allPlayers[w]);
        std::vector<engine::Ref<game::Aim>> keepAims;
        for (Target t : c.aimsLeft) keepAims.push_back(allAims[t]);
        level->setPlayers(keepPlayers);
        level->setAims(keepAims);

        // The hook runs after the struck target and its drop have left the lists.
        level->hitTargetCallback(allAims[0].get(), allPlayers[0].get());

        if (!c.becomes) {
            EXPECT_EQ(face->getPathData2(), nullptr);
            continue;
        }
        ASSERT_NE(face->getPathData2(), nullptr);
        const auto expected = game::PathParser::getInstance()->pathData(c.becomes);
        EXPECT_EQ(face->getPathData2()->points, expected->points);
        EXPECT_EQ(face->getStaticPoints().size(), face->getPoints().size()); // dot for dot
    }
}

} // namespace
