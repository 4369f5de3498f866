// Players: walking each kind of path, turning at the ends, spinning, and the launch.
#include <cmath>

#include "game/gameplay/Path.h"
#include "game/gameplay/Player.h"
#include "tests/game/gameplay_fixture.h"

using engine::Vec2;
using game::Path;
using game::PathData;
using game::Player;

namespace {

// Drives walkers and launched players by whole frames and checks where they stand. A walker gets
// its path before it joins the scene, and each frame then advances its progress and position.
// Circles and lines measure progress in percent, shapes by point index, so the cases set and read
// different fields. A launch needs no path: it takes its direction from the rotation at the start.
class PlayerTest : public gameplay_test::GameplayFixture {
protected:
    // The parent decides the coordinates: a circle's walker is added to the level and moves in
    // level space, while line and shape walkers are children of their path and use its own space.
    // Spinning is off so that it can't disturb a case about walking.
    Player* walker(Path* path, engine::Node* parent) {
        auto p = Player::createWithSize(level->getPlayerSize());
        p->setAutoRotate(false);
        p->setPath(path);
        parent->addChild(p);
        return p;
    }
    Path* shape(std::vector<Vec2> pts) {
        auto path = Path::createPath(PathData::create(std::move(pts)), 1.0f, true);
        level->addChild(path);
        return path;
    }
};

TEST_F(PlayerTest, CircleWalkerWrapsToTheTopDroppingTheExcess) {
    auto circle = Path::createCircle(200);
    circle->setPosition({400, 300});
    level->addChild(circle);
    Player* p = walker(circle, level);
    // One frame takes 99.5 to 100.5, past the full circle. The step restarts at 0, not at 0.5,
    // which puts the walker at the top, 100 above the centre.
    p->setPathStep(99.5f);
    p->setSpeedScale(6); // 1.0 percent a frame
    frames(1);
    EXPECT_FLOAT_EQ(p->getPathStep(), 0);
    EXPECT_NEAR(p->getPositionX(), 400, 1e-3);
    EXPECT_NEAR(p->getPositionY(), 400, 1e-3);
}

TEST_F(PlayerTest, LineWalkerTurnsAtEachEnd) {
    auto line = Path::createLine(95, 0);
    level->addChild(line);
    Player* p = walker(line, line);
    p->setSpeedScale(60); // 20 percent a frame
    frames(1);
    EXPECT_TRUE(p->getPathStepUp()); // a walker with no direction sets off up
    // Six frames of 20 percent are more than the length of the line, so the walker must have
    // turned by now; five more bring it back to the start.
    frames(5);
    EXPECT_TRUE(p->getPathStepDown());
    EXPECT_NEAR(p->getPositionX(), 95 * p->getPathStep() / 100, 1e-3);
    frames(5);
    EXPECT_TRUE(p->getPathStepUp());
    EXPECT_LE(p->getPathStep(), 0);
}

TEST_F(PlayerTest, ShapeWalkerTurnsBackOrCyclesAtTheLastPoint) {
    struct Case { bool cycle, jump; int index; bool up; Vec2 at; };
    // The walker starts on the last point, (200, 0). After one frame only the jump case has moved;
    // the other two have just chosen their next index, 1 for turning back and 0 for cycling.
    const Case cases[] = {
        {false, false, 1, false, {200, 0}}, // turns back to the point before the last
        {true, true, 0, true, {0, 0}},      // placed on the first point in the same frame
        {true, false, 0, true, {200, 0}},   // walks back to the first point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle * 2 + c.jump);
        Path* path = shape({{0, 0}, {100, 0}, {200, 0}});
        Player* p = walker(path, path);
        p->setPathCycleRound(c.cycle);
        p->setInstantJumpOnPathEnd(c.jump);
        p->setPositionAtPathPoint(2);
        frames(1);
        EXPECT_EQ(p->getPathStepIndex(), c.index);
        EXPECT_EQ(p->getPathStepUp(), c.up);
        EXPECT_EQ(p->getPosition(), c.at);
    }
}

TEST_F(PlayerTest, ShapeWalkerNeedsTwoPointsAndStaysInRange) {
    Path* single = shape({{50, 50}});
    Player* p = walker(single, single);
    // A path with one point offers nowhere to walk, so a position set by hand must survive the
    // frames.
    p->setPosition({7, 7});
    frames(3);
    EXPECT_EQ(p->getPosition(), Vec2(7, 7));

    Path* path = shape({{0, 0}, {100, 0}});
    Player* q = walker(path, path);
    // Both values lie just outside the valid indexes 0 and 1, and neither may move the player.
    for (int bad : {-1, 2}) q->setPositionAtPathPoint(bad);
    EXPECT_EQ(q->getPosition(), Vec2(0, 0));
    // The setter takes any index, so the next frame has to bring it back into range before a point
    // is read with it.
    q->setPathStepIndex(9); // set by level code beyond the end
    frames(1);
    EXPECT_GE(q->getPathStepIndex(), 0);
    EXPECT_LE(q->getPathStepIndex(), 1);
}

TEST_F(PlayerTest, StoppedPlayerKeepsSpinning) {
    auto line = Path::createLine(95, 0);
    level->addChild(line);
    Player* p = walker(line, line);
    p->setAutoRotate(true);
    p->setStopMove(true);
    p->setPosition({10, 2});
    // Six frames are a tenth of a second, so 10 degrees means 100 degrees a second. Stopping holds
    // the position only, and reversing undoes the same turn in the same time.
    frames(6);
    EXPECT_NEAR(p->getRotation(), 10, 1e-3);
    EXPECT_EQ(p->getPosition(), Vec2(10, 2));
    p->setRotationReverse(true);
    frames(6);
    EXPECT_NEAR(p->getRotation(), 0, 1e-3);
}

TEST_F(PlayerTest, LaunchFliesTheScreenDiagonalInTheFacingDirection) {
    const float diagonal = std::sqrt(1280.0f * 1280.0f + 720.0f * 720.0f);
    struct Case { int type; float rotation; int frames; };
    for (const Case& c : {Case{Player::kDrop, 90, 48}, Case{Player::kFireDrop, 0, 60}}) {
        SCOPED_TRACE(c.type);
        auto p = Player::createWithSize(level->getPlayerSize(), c.type);
        p->setRotationScale(0); // spins not at all: the launch keeps the level's rotation
        p->setRotation(c.rotation);
        p->setPosition({100, 100});
        level->addChild(p);
        p->setSwing(true);
        const float a = engine::degToRad(c.rotation);
        // Rotation runs clockwise from straight up: 90 flies along x from (100, 100) to about
        // (1568.6, 100), and 0 flies the same distance upwards.
        const Vec2 end = Vec2(100, 100) + Vec2(std::sin(a), std::cos(a)) * diagonal;
        int n = 0;
        // The small distance allows for float rounding at the end point, and the limit of 200
        // frames stops the loop if the player never arrives.
        while (p->getPosition().distance(end) > 1e-2f && n < 200) {
            frames(1);
            ++n;
        }
        // The flight time depends on the kind: 48 frames are 0.8 s, 60 are a full second. One
        // frame either way is accepted.
        EXPECT_NEAR(n, c.frames, 1);
        EXPECT_FALSE(p->isUpdateScheduled());
    }
}

TEST_F(PlayerTest, ActivationRecoloursEachKind) {
    auto drop = Player::createWithSize({32, 32});
    drop->setActive(false);
    EXPECT_EQ(drop->getBody()->getColor(), Player::kInactiveColor);
    drop->setActive(true);
    EXPECT_EQ(drop->getBody()->getColor(), drop->getActiveColor());

    auto fire = Player::createWithSize({32, 32}, Player::kFireDrop);
    fire->setActive(false);
    // This kind shows it is inactive with a second picture, made visible for that state, where the
    // plain drop tints its body. Activating must hide that picture again and leave the body
    // untinted.
    EXPECT_TRUE(fire->getWhiteBody()->isVisible());
    EXPECT_NE(fire->getWhiteBody()->getTexture()->getName().find("fire_drop_5_inactive"), std::string::npos);
    fire->setActive(true);
    EXPECT_FALSE(fire->getWhiteBody()->isVisible());
    EXPECT_EQ(fire->getBody()->getColor(), engine::Color3B::WHITE);
}

} // namespace
