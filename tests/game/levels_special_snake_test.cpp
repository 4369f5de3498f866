// The snake level: the head's walk round its waypoints, the links that chase it, the
// targets they carry, and the stage that keeps its 16:9 shape on any screen.
#include <gtest/gtest.h>

#include <vector>

#include "game/levels/snake/LevelSnake.h"
#include "game/levels/snake/SnakeLayer.h"
#include "level_fixture.h"

namespace {

using engine::Vec2;
using game::SnakeLayer;

class SnakeFixture : public game_test::LevelFixture {
protected:
    // The level's two snakes, in the order they were added.
    std::vector<SnakeLayer*> snakes() const {
        std::vector<SnakeLayer*> found;
        for (const auto& child : level->getChildren())
            if (auto* snake = dynamic_cast<SnakeLayer*>(child.get())) found.push_back(snake);
        return found;
    }
};

TEST(SnakeMove, AStepShortOfTheTargetMovesAndAStepThatReachesItStays) {
    struct Case {
        float dt, speed;
        Vec2 expected;
        bool reached;
    } cases[] = {
        {0.1f, 30, {3, 0}, false},  // 3 of 10 points: moves on
        {0.1f, 100, {0, 0}, true},  // exactly the distance: reached where it stands
        {0.5f, 100, {0, 0}, true},  // beyond it: never overshoots
        {0.1f, 0, {0, 0}, false},   // no step, no arrival
        {-0.1f, 50, {0, 0}, false}, // a backward step neither moves nor arrives
    };
    for (const Case& c : cases) {
        auto node = engine::Node::create();
        EXPECT_EQ(SnakeLayer::updateMove(node, c.dt, Vec2(10, 0), c.speed), c.reached) << c.dt << " " << c.speed;
        EXPECT_NEAR(node->getPositionX(), c.expected.x, 1e-4f) << c.dt << " " << c.speed;
        EXPECT_NEAR(node->getPositionY(), c.expected.y, 1e-4f);
    }
}

TEST_F(SnakeFixture, TheHeadTurnsAtEachWaypointWithoutSteppingOntoItAndLoops) {
    ASSERT_NE(open<game::LevelSnake>(58), nullptr);
    SnakeLayer* snake = snakes().at(0);
    const auto waypoints = snake->getWaypoints();
    ASSERT_EQ(waypoints.size(), 5u);
    const float step = 0.18f * snake->getStage()->getContentSize().width / 60.0f;

    std::vector<int> visited{snake->getWaypointIndex()};
    Vec2 before = snake->getHead()->getPosition();
    for (int frame = 0; frame < 60 * 60 && visited.size() < 7; ++frame) {
        const int heading = snake->getWaypointIndex();
        frames(1);
        const Vec2 now = snake->getHead()->getPosition();
        if (snake->getWaypointIndex() != heading) {
            visited.push_back(snake->getWaypointIndex());
            // The frame that turns it leaves it within a step of the waypoint, not on it.
            EXPECT_EQ(now.x, before.x);
            EXPECT_EQ(now.y, before.y);
            const float left = now.distance(waypoints[static_cast<size_t>(heading)]);
            EXPECT_LE(left, step * 1.001f);
        } else {
            EXPECT_NEAR(now.distance(before), step, step * 0.01f) << "frame " << frame;
        }
        before = now;
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
}

TEST_F(SnakeFixture, LinksFollowTheHeadAndFadeTowardsAVisibleTail) {
    ASSERT_NE(open<game::LevelSnake>(58), nullptr);
    SnakeLayer* snake = snakes().at(0);
    const auto parts = snake->getParts();
    ASSERT_EQ(parts.size(), 33u);
    EXPECT_EQ(parts[3]->getDot()->getOpacity(), 255 - 12);
    EXPECT_EQ(parts[29]->getDot()->getOpacity(), 255 - 4 * 29);
    // The tail's own dot is hidden under its target; its neighbours beyond the gap show.
    EXPECT_EQ(parts[32]->getDot()->getOpacity(), 0);
    seconds(4);
    // Every link stays on the heels of the one ahead.
    const float spacing = 0.015f * 1280;
    for (size_t i = 1; i < parts.size(); ++i)
        EXPECT_LE(parts[i]->getPosition().distance(parts[i - 1]->getPosition()), 1.5f * spacing) << "link " << i;
}

TEST_F(SnakeFixture, TargetsRideTheHeadsAndTailsOfBothSnakes) {
    ASSERT_NE(open<game::LevelSnake>(58), nullptr);
    const auto aims = level->getAims();
    ASSERT_EQ(aims.size(), 4u);
    const auto all = snakes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->getRotation(), 180);
    const engine::Node* carriers[] = {all[0]->getParts()[0], all[0]->getParts()[32], all[1]->getParts()[0],
                                      all[1]->getParts()[32]};
    for (size_t i = 0; i < aims.size(); ++i) EXPECT_EQ(aims[i]->getParent(), carriers[i]) << "target " << i;
    // The mirrored snake enters from the right.
    seconds(1);
    EXPECT_LT(worldOf(all[0]->getHead()).x, 640);
    EXPECT_GT(worldOf(all[1]->getHead()).x, 640);
    ASSERT_EQ(level->getPlayers().size(), 4u);
    EXPECT_TRUE(level->getPlayers()[0]->getIsActive());
    EXPECT_FALSE(level->getPlayers()[1]->getIsActive());
}

TEST_F(SnakeFixture, TheStageKeepsItsShapeOnNarrowerAndWiderScreens) {
    struct Case {
        engine::Size screen;
        bool fullWidth;
    } cases[] = {{{1024, 768}, true}, {{1280, 720}, true}, {{2400, 1000}, false}};
    for (const Case& c : cases) {
        ASSERT_NE(open<game::LevelSnake>(58, c.screen), nullptr);
        const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
        const engine::Size stage = snakes().at(0)->getStage()->getContentSize();
        if (c.fullWidth) {
            EXPECT_FLOAT_EQ(stage.width, visible.width);
            EXPECT_FLOAT_EQ(stage.height, 0.5625f * visible.width);
        } else {
            EXPECT_FLOAT_EQ(stage.height, visible.height);
            EXPECT_FLOAT_EQ(stage.width, 1.77f * visible.height);
        }
        TearDown();
    }
}

} // namespace
