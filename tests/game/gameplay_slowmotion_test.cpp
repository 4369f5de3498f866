// Slow motion: the clock's curves, and what a level does with them.
#include "game/access/AccessSettings.h"
#include "game/gameplay/QxTouch3D.h"
#include "game/gameplay/SlowMotionLayer.h"
#include "tests/game/gameplay_fixture.h"

using game::QxTouch3D;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Steps a clock of its own by whole frames until pred holds; the frames it took.
template <class Pred>
int stepUntil(QxTouch3D& clock, Pred pred, int limit = 600) {
    int n = 0;
    while (!pred() && n < limit) {
        clock.update(kFrame);
        ++n;
    }
    return n;
}

TEST(SlowMotionClock, QuickTapWithoutPressureDoesNotSlowTime) {
    QxTouch3D clock;
    clock.setUseLongPress(true);
    clock.set_touchStart();
    for (int i = 0; i < 5; ++i) clock.update(kFrame);
    clock.set_touchEnd();
    clock.update(kFrame);
    EXPECT_FLOAT_EQ(clock.getTimeScale(), 1.0f);
    EXPECT_FALSE(clock.isInSlowMotion());
}

TEST(SlowMotionClock, HeldTouchSlidesToTheSlowestRateAndBack) {
    QxTouch3D clock;
    clock.setUseLongPress(true);
    clock.set_touchStart();
    // A tenth of a second of holding, then about 0.07 s more for the target to reach 0.1.
    const int toSlowest = stepUntil(clock, [&] { return clock.getTarget() <= QxTouch3D::kSlowest; });
    EXPECT_NEAR(toSlowest * kFrame, 0.1f + 0.072f, 2 * kFrame);
    stepUntil(clock, [] { return false; }, 120);
    EXPECT_NEAR(clock.getTimeScale(), 0.1f, 1e-3);
    EXPECT_LT(clock.getUITimeScale(), 0.2f);

    clock.set_touchEnd();
    const int back = stepUntil(clock, [&] { return clock.getTimeScale() >= 0.999f; });
    EXPECT_LT(back, 15);
    EXPECT_LE(clock.getTimeScale(), 1.0f);
}

TEST(SlowMotionClock, PressureSetsTheTarget) {
    struct Case { float force; bool longPress; float target; };
    const Case cases[] = {{0.5f, false, 0.1f}, {1.0f, false, 0.1f}, {0.25f, false, 0.5f}, {0.2f, true, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        QxTouch3D clock;
        clock.setUseLongPress(c.longPress);
        clock.set_touchStart();
        clock.set_touch(c.force, 1.0f, {});
        clock.update(kFrame);
        EXPECT_NEAR(clock.getTarget(), c.target, 1e-4);
    }
    // Nothing moves in the first tenth of a second of a pressure touch.
    QxTouch3D clock;
    clock.set_touchStart();
    clock.set_touch(1.0f, 1.0f, {});
    for (int i = 0; i < 5; ++i) clock.update(kFrame);
    EXPECT_FLOAT_EQ(clock.getTimeScale(), 1.0f);
    clock.set_touch(1.0f, 0.0f, {}); // no maximum to measure against: ignored
    EXPECT_NEAR(clock.getTarget(), 0.1f, 1e-4);
}

TEST(SlowMotionClock, ApproachMovesByTheSquareOfTheRate) {
    EXPECT_FLOAT_EQ(QxTouch3D::approach(1.0f, 0.01f, 0.0f, 5.0f), 0.75f);
    EXPECT_FLOAT_EQ(QxTouch3D::approach(0.5f, 0.1f, 0.5f, 5.0f), 0.5f);
    EXPECT_FLOAT_EQ(QxTouch3D::approach(0.5f, 1.0f, 1.0f, 7.5f), 1.0f); // an overshoot is limited
}

class SlowMotionLevelTest : public gameplay_test::GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        glow = game::SlowMotionLayer::create();
        scene->addChild(glow, 105);
    }
    void hold(int n) {
        engine::Director::getInstance()->getEventDispatcher()->touchBegan(0, {640, 360}, 0, 0);
        frames(n);
    }
    engine::Ref<game::SlowMotionLayer> glow;
};

TEST_F(SlowMotionLevelTest, HoldingSlowsTheGameZoomsOutAndShowsTheGlow) {
    // Slowed time slows the clock's own steps too, so the zoom and glow close in slowly.
    hold(240);
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    EXPECT_LT(scheduler->getTimeScale(), 0.2f);
    EXPECT_LT(level->getScale(), 0.96f);
    EXPECT_GT(level->getScale(), 0.955f - 1e-4f);
    EXPECT_GT(glow->getGlowSprite()->getOpacity(), 200);
    engine::Director::getInstance()->getEventDispatcher()->touchEnded(0, {640, 360});
    frames(60);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(level->getScale(), 1.0f);
    EXPECT_EQ(glow->getGlowSprite()->getOpacity(), 0);
}

TEST_F(SlowMotionLevelTest, LevelWithoutSlowMotionTouchesNothing) {
    level->setEnableSlowmotion(false);
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    scheduler->setTimeScale(0.5f);
    glow->setAlpha(17);
    hold(60);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(level->getScale(), 1.0f);
    EXPECT_EQ(glow->getGlowSprite()->getOpacity(), 17);
}

// For a player who cannot hold: presses take turns at putting the finger down (a launch,
// and time slows) and lifting it (time comes back, nothing launches).
TEST_F(SlowMotionLevelTest, AsAToggleOnePressSlowsAndTheNextLetsGo) {
    game::Access::setSlowToggle(true);
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    game::Player* first = addPlayer({300, 100}, 0, true);
    game::Player* second = addPlayer({900, 100}, 0, false);
    tap();
    EXPECT_TRUE(first->getSwing()) << "the first press launches";
    frames(30); // not so long that the dot leaves the screen, which would end the slowing

    EXPECT_LT(scheduler->getTimeScale(), 0.2f) << "and stays down though the switch was let go";
    tap();
    frames(60);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 1.0f);
    EXPECT_FALSE(second->getSwing()) << "the press that lets go launches nothing";
    tap();
    EXPECT_TRUE(second->getSwing());
    game::Access::setSlowToggle(false);
}

TEST_F(SlowMotionLevelTest, GlowAlphaIsLimited) {
    glow->setAlpha(300);
    EXPECT_EQ(glow->getGlowSprite()->getOpacity(), 255);
    glow->setAlpha(-4);
    EXPECT_EQ(glow->getGlowSprite()->getOpacity(), 0);
    glow->setAlpha(99.9f);
    EXPECT_EQ(glow->getGlowSprite()->getOpacity(), 99);
}

} // namespace
