// The touch gesture: claiming, swallowing, second fingers and cancelled touches.
#include "engine/scene/Layer.h"
#include "game/gameplay/QxGesture.h"
#include "tests/game/gameplay_fixture.h"

namespace {

// Checks which of two overlapping gestures hears a touch. Two layers are added to the scene with
// different orders, each with a gesture: the lower one counts begins, and the upper one counts
// ends and has no begin callback at first. The tests feed raw touches to the director's dispatcher
// and tell from the counters who claimed them.
class GestureTest : public gameplay_test::GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        below = engine::Layer::create();
        above = engine::Layer::create();
        scene->addChild(below, 200);
        scene->addChild(above, 201);
        belowGesture = std::make_unique<game::QxGesture>(below);
        aboveGesture = std::make_unique<game::QxGesture>(above);
        belowGesture->setBeginCallback([this](engine::Touch*) { ++belowBegins; return true; });
        aboveGesture->setEndCallback([this](engine::Touch*) { ++aboveEnds; });
        engine::Director::getInstance()->visitScene(); // draw order decides who hears first
    }
    engine::EventDispatcher* events() { return engine::Director::getInstance()->getEventDispatcher(); }

    engine::Ref<engine::Layer> below, above;
    // Declared after the layers, so they are destroyed before the layers they were made for.
    std::unique_ptr<game::QxGesture> belowGesture, aboveGesture;
    int belowBegins = 0, aboveEnds = 0;
};

TEST_F(GestureTest, WithoutABeginCallbackEveryTouchIsClaimedAndSwallowed) {
    events()->touchBegan(0, {10, 10}, 0, 0);
    events()->touchEnded(0, {10, 10});
    EXPECT_EQ(belowBegins, 0);
    EXPECT_EQ(aboveEnds, 1);
}

TEST_F(GestureTest, SecondFingerReachesNoCallback) {
    int aboveBegins = 0;
    aboveGesture->setBeginCallback([&](engine::Touch*) { ++aboveBegins; return true; });
    events()->touchBegan(0, {10, 10}, 0, 0);
    events()->touchBegan(1, {20, 20}, 0, 0);
    events()->touchEnded(1, {20, 20});
    EXPECT_EQ(aboveBegins, 1);
    // The layer below does not get the second finger either: it is held back and not passed on.
    EXPECT_EQ(belowBegins, 0);
    // Finger 1 lifting must not end the gesture, because finger 0 is still down.
    EXPECT_EQ(aboveEnds, 0);
}

TEST_F(GestureTest, CancelledTouchEndsLikeALiftedFinger) {
    events()->touchBegan(0, {10, 10}, 0, 0);
    events()->touchCancelled(0);
    EXPECT_EQ(aboveEnds, 1);
}

TEST_F(GestureTest, DeclinedTouchGoesToTheNodeBelow) {
    aboveGesture->setBeginCallback([](engine::Touch*) { return false; });
    events()->touchBegan(0, {10, 10}, 0, 0);
    // Declining in the begin callback also gives up swallowing, so the same touch travels on.
    EXPECT_EQ(belowBegins, 1);
}

TEST_F(GestureTest, GestureGoneBeforeItsNodeHearsNothingMore) {
    // The layer stays in the scene without its gesture, and the touch passes through to the one
    // below.
    aboveGesture.reset();
    events()->touchBegan(0, {10, 10}, 0, 0);
    EXPECT_EQ(belowBegins, 1);
}

} // namespace
