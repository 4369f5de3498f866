// The beetle level: asleep until the first hit, then crawling round its waypoints, landing on
// each before it turns, and gliding to a stop after the last hit, still facing its way.
#include <gtest/gtest.h>

#include <cmath>

#include "game/levels/bugs/LevelBug.h"
#include "game/levels/bugs/LevelBugs.h"
#include "level_fixture.h"

namespace {

using engine::Vec2;
using game::LevelBug;

class BugsFixture : public game_test::LevelFixture {
protected:
    LevelBug* beetle() const {
        for (const auto& child : level->getStageFrame()->getChildren())
            if (auto* bug = dynamic_cast<LevelBug*>(child.get())) return bug;
        return nullptr;
    }
    // Strikes the next target of the stack as a drop would.
    void hitNext() {
        auto players = level->getPlayers();
        auto aims = level->getAims();
        ASSERT_FALSE(players.empty());
        ASSERT_FALSE(aims.empty());
        level->removePlayer(players.front());
        level->removeAim(aims.front());
        level->didHitTarget(aims.front(), players.front());
    }
};

TEST_F(BugsFixture, TheBeetleSleepsUntilTheFirstHitThenCrawls) {
    ASSERT_NE(open<game::LevelBugs>(59), nullptr);
    LevelBug* bug = beetle();
    ASSERT_NE(bug, nullptr);
    const engine::Size f = level->getStageFrame()->getContentSize();
    EXPECT_FLOAT_EQ(bug->getPositionX(), 0.33f * f.width);
    EXPECT_FLOAT_EQ(bug->getPositionY(), 0.5f * f.height);
    EXPECT_EQ(level->getAims().size(), 5u);
    EXPECT_EQ(level->getPlayers().size(), 5u);
    // Feelers, six legs and the back, after the drops' line.
    EXPECT_EQ(level->getPaths().size(), 10u);

    seconds(3);
    EXPECT_FLOAT_EQ(bug->getPositionX(), 0.33f * f.width);
    EXPECT_EQ(bug->getLongLeg()->getNumberOfRunningActions(), 0);

    hitNext();
    frames(2);
    EXPECT_NE(bug->getPositionX(), 0.33f * f.width);
    EXPECT_GT(bug->getLongLeg()->getNumberOfRunningActions(), 0);
    // Further hits before the last leave it crawling.
    hitNext();
    hitNext();
    frames(2);
    EXPECT_FALSE(bug->getStopping());
}

TEST_F(BugsFixture, TheCrawlLandsOnEachOfTheSevenWaypointsAndStartsAgain) {
    ASSERT_NE(open<game::LevelBugs>(59), nullptr);
    LevelBug* bug = beetle();
    const auto waypoints = bug->getWaypoints();
    ASSERT_EQ(waypoints.size(), 7u);
    hitNext();
    std::vector<int> reached;
    for (int frame = 0; frame < 60 * 30 && reached.size() < 9; ++frame) {
        const int heading = bug->getWaypointIndex();
        frames(1);
        if (bug->getWaypointIndex() == heading) continue;
        reached.push_back(heading);
        EXPECT_EQ(bug->getPositionX(), waypoints[static_cast<size_t>(heading)].x) << "waypoint " << heading;
        EXPECT_EQ(bug->getPositionY(), waypoints[static_cast<size_t>(heading)].y) << "waypoint " << heading;
    }
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST_F(BugsFixture, AfterTheLastHitTheBeetleGlidesToAStopFacingItsWaypoint) {
    ASSERT_NE(open<game::LevelBugs>(59), nullptr);
    LevelBug* bug = beetle();
    for (int i = 0; i < 4; ++i) hitNext();
    seconds(0.3f);
    const float speed = bug->getSpeed();
    hitNext();
    EXPECT_TRUE(bug->getStopping());
    EXPECT_EQ(bug->getLongLeg()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(bug->getLongLeg()->getRotation(), 0);

    // It glides on for as many frames as its speed lasts, losing a fixed amount each frame.
    const Vec2 before = bug->getPosition();
    frames(1);
    EXPECT_FLOAT_EQ(bug->getSpeed(), speed - LevelBug::kBrake);
    EXPECT_NE(bug->getPosition().x, before.x);
    const int glide = static_cast<int>(std::ceil(speed / LevelBug::kBrake));
    frames(glide);
    EXPECT_EQ(bug->getSpeed(), 0);
    const Vec2 stood = bug->getPosition();
    seconds(2);
    EXPECT_EQ(bug->getPosition().x, stood.x);
    EXPECT_EQ(bug->getPosition().y, stood.y);
    // Still turned towards the waypoint it was heading for, clockwise from straight up.
    const Vec2 target = bug->getWaypoints()[static_cast<size_t>(bug->getWaypointIndex())];
    const float bearing = engine::radToDeg(std::atan2(target.x - stood.x, target.y - stood.y)) + 360;
    EXPECT_NEAR(bug->getRotation(), bearing, 0.5f);
}

TEST(BugTurn, TheTurnClosesItsGapByTheFactorSquaredEachWay) {
    struct Case {
        float from, to, expected;
    } cases[] = {
        {0, 100, 100 * 0.01f * 9},   // below: turns up
        {100, 0, 100 - 100 * 0.01f * 9}, // above: turns down
        {45, 45, 45},                // on it: stays
    };
    for (const Case& c : cases) {
        auto bug = LevelBug::create();
        bug->setRotation(c.from);
        bug->updateRotate(0.01f, c.to, 3);
        EXPECT_NEAR(bug->getRotation(), c.expected, 1e-3f) << c.from << " to " << c.to;
    }
}

} // namespace
