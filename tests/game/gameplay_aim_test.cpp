// Aims: the ring picture for small aims, swinging, following a node.
#include "game/gameplay/Aim.h"
#include "tests/game/gameplay_fixture.h"

using engine::Vec2;
using game::Aim;

namespace {

// Checks how aims pick their ring picture and how they move. The moving tests put an aim into the
// running level and step whole frames of a sixtieth of a second, since movement happens in the
// frame update and not in the setters. Positions are then compared with values worked out by hand.
class AimTest : public gameplay_test::GameplayFixture {};

TEST_F(AimTest, SmallAimsTakeTheBolderRing) {
    // Sizes are given relative to the normal ring, so the switch to the bolder picture is caught
    // between 0.65 and 0.7 of its width.
    const float ring = engine::Sprite::create("aim_0.png")->getContentSize().width;
    struct Case { float size; const char* picture; };
    for (const Case& c : {Case{ring * 0.65f, "aim_0_05"}, Case{ring * 0.7f, "aim_0.png"}}) {
        SCOPED_TRACE(c.size);
        auto aim = Aim::createWithRadius(c.size);
        EXPECT_NE(aim->getBody()->getTexture()->getName().find(c.picture), std::string::npos);
        EXPECT_NEAR(aim->getBody()->getBoundingBox().size.width, c.size, 1e-3);
        EXPECT_EQ(aim->getBody()->getColor(), Aim::kRingColor);
    }
}

TEST_F(AimTest, SwingTakesNineSecondsAndTurnsWithinAFrame) {
    auto aim = Aim::createWithRadius(50);
    level->addChild(aim);
    aim->setMoveAround(0, 90, 10, 100, {300, 300});
    int n = 0;
    while (aim->getMoveAroundDirUp() && n < 1000) {
        frames(1);
        ++n;
    }
    // 90 degrees at 10 per second take 9 s, which is 540 frames. The limit of 1000 keeps an aim
    // that does not turn from looping forever.
    EXPECT_NEAR(n, 540, 1);
    // The swing may overshoot its end by no more than one frame's step, 10 / 60 of a degree.
    EXPECT_LT(aim->getMoveAroundStep(), 90 + 10.0f / 60 + 1e-3f);
    // The angle is measured from straight up, so x follows the sine: near 90 degrees the aim is
    // about 100 to the right of the centre.
    EXPECT_NEAR(aim->getPositionX(), 300 + 100 * std::sin(engine::degToRad(aim->getMoveAroundStep())), 1e-3);
    // Another 540 frames lead back to 0; the five extra ones let the direction flip.
    frames(545);
    EXPECT_TRUE(aim->getMoveAroundDirUp());
}

TEST_F(AimTest, FollowingANodeWinsOverMovingAround) {
    auto carrier = engine::Node::create();
    carrier->setPosition({100, 50});
    auto followed = engine::Node::create();
    followed->setPosition({10, 20});
    carrier->addChild(followed);
    level->addChild(carrier);
    auto aim = Aim::createWithRadius(50);
    level->addChild(aim);
    aim->setMoveAround(0, 90, 10, 100, {300, 300});
    aim->fallowSceneNode(followed);
    frames(3);
    // The followed node's place is taken through its carrier: 100 + 10 and 50 + 20.
    EXPECT_EQ(aim->getPosition(), Vec2(110, 70));
    // A followed node that goes away first leaves a follow-only aim where it was.
    auto still = Aim::createWithRadius(50);
    level->addChild(still);
    still->fallowSceneNode(followed);
    frames(1);
    EXPECT_EQ(still->getPosition(), Vec2(110, 70));
    carrier->removeFromParent();
    // Both references must go as well, or the nodes would live on after being removed.
    carrier = nullptr;
    followed = nullptr;
    frames(1);
    EXPECT_EQ(still->getPosition(), Vec2(110, 70));
}

} // namespace
