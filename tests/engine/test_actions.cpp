// Action timing, carry-over between steps, the movers and the eases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// A fresh Director runs a scene holding one node, and time moves only when a test asks for frames.
// The expected numbers rest on a fixed step of 1/60 s: a 1 s action ends in frame 60.
class ActionsTest : public ::testing::Test {
protected:
    // Tests that loop over cases also call this by hand, to restart the frame count and get an
    // unmoved node. The reset has to come first, since the scene must run in the new Director and
    // not in the old one.
    void SetUp() override {
        Director::resetInstance();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    void TearDown() override { Director::resetInstance(); }

    // Runs frames and returns the number of the last one (frames count from 1).
    unsigned long frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(false);
        return Director::getInstance()->getTotalFrames();
    }
    // For use inside callbacks. The total goes up only after the actions have been stepped, so
    // during frame 30 it still reads 29 and needs the one added.
    unsigned long frame() const { return Director::getInstance()->getTotalFrames() + 1; }

    // Frame in which the node's last action ends (0: not within the limit).
    unsigned long frameActionsEnd(int limit = 1000) {
        for (int i = 0; i < limit; ++i) {
            unsigned long f = frames(1);
            if (node->getNumberOfRunningActions() == 0) return f;
        }
        return 0;
    }

    Ref<Scene> scene;
    // Keeps the node alive even when it leaves the scene, unless a test clears it.
    Ref<Node> node;
};

TEST_F(ActionsTest, IntervalEndsOnTheExactFrame) {
    struct Case { float seconds; unsigned long frame; };
    // Several of these are not exact as floats. 0.8f is slightly more than 48 sixtieths, so a
    // strict comparison of elapsed time with duration could run on into frame 49.
    const Case cases[] = {{1.0f, 60}, {0.5f, 30}, {0.8f, 48}, {2.0f, 120}, {0.25f, 15}, {1.5f, 90}, {0.1f, 6}};
    for (const Case& c : cases) {
        // Without the restart the second case would count its frames on top of the first one's 60
        // and move on from x = 100.
        SetUp();
        node->runAction(MoveBy::create(c.seconds, Vec2(100, 0)));
        EXPECT_EQ(frameActionsEnd(), c.frame) << c.seconds << " s";
        EXPECT_FLOAT_EQ(node->getPositionX(), 100) << c.seconds << " s";
    }
}

TEST_F(ActionsTest, FirstFrameCountsAFullStep) {
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    frames(1);
    // One frame of 60 covers 1/60 of 60 units. Were the first frame spent only on starting the
    // action, this would be 0, and the later check would find 29 instead of 30.
    EXPECT_NEAR(node->getPositionX(), 1.0f, 1e-4);
    frames(29);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3);
}

TEST_F(ActionsTest, SequenceCallbacksFireInTheFrameTheirTurnComes) {
    std::vector<unsigned long> fired;
    auto mark = [&] { fired.push_back(frame()); };
    node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create(mark), DelayTime::create(0.5f),
                                     CallFunc::create(mark)));
    // The second delay starts when the first callback fires, so the marks fall at 30 and 30 + 30.
    // Ten frames beyond the end show that neither callback fires again.
    frames(70);
    EXPECT_EQ(fired, (std::vector<unsigned long>{30, 60}));
}

TEST_F(ActionsTest, LeftoverTimeCarriesIntoTheNextStep) {
    // 0.3 s does not fall on a frame boundary: the rest of frame 18 belongs to the second move.
    node->runAction(Sequence::create(MoveBy::create(0.3f, Vec2(30, 0)), MoveBy::create(0.7f, Vec2(70, 0))));
    frames(18);
    double first = 30, carried = (18.0 / 60.0 - 0.3) / 0.7 * 70;
    EXPECT_NEAR(node->getPositionX(), first + carried, 1e-3);
    // The durations add up to 1 s, so the split between two moves must not cost an extra frame.
    EXPECT_EQ(frameActionsEnd(), 60u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
}

TEST_F(ActionsTest, RepeatForeverDoesNotDrift) {
    std::vector<unsigned long> fired;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { fired.push_back(frame()); }))));
    // One simulated minute: 3600 frames at 15 frames a round make 240 rounds. A tiny error per
    // round would add up over this span and shift some callback by a frame.
    frames(60 * 60);
    ASSERT_EQ(fired.size(), 240u);
    // The last round, i = 239, must land on frame 15 * 240 = 3600. The size is asserted first so
    // that a missing round is reported as such.
    for (size_t i = 0; i < fired.size(); ++i) ASSERT_EQ(fired[i], 15 * (i + 1)) << "repeat " << i;
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionsTest, ZeroDurationStepsRunInTheSameFrame) {
    std::vector<int> order;
    node->runAction(Sequence::create(CallFunc::create([&] { order.push_back(1); }), DelayTime::create(0),
                                     CallFunc::create([&] { order.push_back(2); }), Hide::create(),
                                     CallFunc::create([&] { order.push_back(3); })));
    // One frame must take the sequence through all five steps in order and also finish it, which
    // the zero count of running actions confirms.
    frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionsTest, RepeatForeverOfAnInstantRunsOncePerFrame) {
    int calls = 0;
    // A round takes no time, so starting a new one while frame time is left over would never end.
    // The repeat therefore has to stop after one round and wait for the next frame.
    node->runAction(RepeatForever::create(Sequence::create(CallFunc::create([&] { ++calls; }))));
    frames(5);
    EXPECT_EQ(calls, 5);
}

TEST_F(ActionsTest, SequenceOfOneAndEmptyContainers) {
    node->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(10, 0))));
    node->runAction(Sequence::create(std::vector<Ref<FiniteTimeAction>>{}));
    node->runAction(Spawn::create(std::vector<Ref<FiniteTimeAction>>{}));
    // This waits for everything on the node, so an empty container that never finished would make
    // the result 0 instead of the move's 30.
    EXPECT_EQ(frameActionsEnd(), 30u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
}

TEST_F(ActionsTest, SpawnLastsAsLongAsItsLongestChild) {
    // The children start together and keep their own durations. At frame 30 the move is complete
    // while the rotation is at half of 90, and only the rotation decides when the spawn ends.
    node->runAction(Spawn::create(MoveBy::create(0.5f, Vec2(60, 0)), RotateBy::create(1.0f, 90)));
    frames(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60);
    EXPECT_NEAR(node->getRotation(), 45, 1e-3);
    frames(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60); // the shorter move has ended at its own end
    EXPECT_EQ(frameActionsEnd(), 60u);
    EXPECT_FLOAT_EQ(node->getRotation(), 90);
}

TEST_F(ActionsTest, RepeatRunsItsTimesBackToBack) {
    std::vector<unsigned long> fired;
    node->runAction(
        Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { fired.push_back(frame()); })),
                       3));
    EXPECT_EQ(frameActionsEnd(), 18u);
    // A round is 0.1 s, or 6 frames, with no idle frame between rounds. The third callback comes
    // in frame 18, the same one in which the repeat ends.
    EXPECT_EQ(fired, (std::vector<unsigned long>{6, 12, 18}));
}

TEST_F(ActionsTest, RepeatOfAMoveStacksEachRound) {
    // A round must start from where the last one left the node: 4 * 10 = 40. Going back to the
    // first starting point would leave x at 10.
    node->runAction(Repeat::create(MoveBy::create(0.5f, Vec2(10, 0)), 4));
    EXPECT_EQ(frameActionsEnd(), 120u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 40);
}

TEST_F(ActionsTest, CloneRunsIndependently) {
    auto other = Node::create();
    scene->addChild(other);
    auto seq = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(0, 10)));
    node->runAction(seq);
    frames(30);
    // The clone is taken when the original is halfway, with its first move done. It must start
    // from the beginning: 30 frames later the original has finished its second move, while the
    // clone has finished only its first.
    other->runAction(refCast<Action>(seq->clone()));
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    EXPECT_FLOAT_EQ(other->getPositionX(), 10);
    EXPECT_NEAR(other->getPositionY(), 0, 1e-4);
}

TEST_F(ActionsTest, RunningOneActionTwiceIsIgnored) {
    auto move = MoveBy::create(1.0f, Vec2(60, 0));
    auto other = Node::create();
    scene->addChild(other);
    node->runAction(move);
    // The action already belongs to the first node. The second call must neither start it on the
    // other node nor disturb its progress, so the first node still covers the full 60 units.
    other->runAction(move);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);
    frames(60);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60);
}

TEST_F(ActionsTest, MoversStackAndMoveToIsAbsolute) {
    node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    // Both movers write the same position while they overlap. Each has to add its own change to
    // what it finds; setting start plus offset would wipe out the other's movement.
    node->runAction(MoveBy::create(0.5f, Vec2(0, 50)));
    frames(60);
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));

    // The target is a position, not an offset: from (100, 50) the halfway x is 50 and the end is
    // the origin.
    node->runAction(MoveTo::create(1.0f, Vec2(0, 0)));
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
}

TEST_F(ActionsTest, JumpsPeakMidHopAndLand) {
    node->setPosition(10, 20);
    // Two hops in 1 s take 30 frames each. The first peaks at frame 15 at y = 20 + 30 and is back
    // at 20 by frame 30, while x moves on steadily to 10 + 60.
    node->runAction(JumpBy::create(1.0f, Vec2(60, 0), 30, 2));
    frames(15); // the top of the first hop
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3);
    frames(15);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(70, 20));

    // Here the landing point is absolute, so the jump ends at the origin although it starts from
    // (70, 20).
    node->runAction(JumpTo::create(0.5f, Vec2(0, 0), 10, 1));
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
}

TEST_F(ActionsTest, RotateToTurnsTheShortWay) {
    struct Case { float from, to, half; };
    // The last number is the angle halfway. From 350 to 10 the short way is +20, so it passes 360
    // instead of swinging back through 180; from -170 to 170 it is -20, through -180. In the last
    // case the full turns in 720 are dropped first, which gives 45 and not 405.
    const Case cases[] = {{350, 10, 360}, {10, 350, 0}, {0, 90, 45}, {90, 0, 45}, {-170, 170, -180}, {720, 90, 45}};
    for (const Case& c : cases) {
        SetUp();
        node->setRotation(c.from);
        node->runAction(RotateTo::create(1.0f, c.to));
        frames(30);
        EXPECT_NEAR(node->getRotation(), c.half, 1e-3) << c.from << " -> " << c.to;
        frames(30);
        // The end may differ from the target by full turns: 370 for a target of 10 gives 1080,
        // which leaves 0. Adding 720 keeps the value positive, because fmod takes the sign of its
        // first argument.
        EXPECT_NEAR(std::fmod(node->getRotation() - c.to + 720, 360.0f), 0, 1e-3) << c.from << " -> " << c.to;
    }
}

TEST_F(ActionsTest, ScaleFadeAndTintStartFromTheCurrentValue) {
    node->setScale(2);
    node->setOpacity(100);
    node->setColor(Color3B(0, 100, 200));
    // ScaleBy multiplies: 2 goes to 6, through 4 at the half. The fade runs from 100 to 255, so
    // its half is 177.5, and the check allows 1 for rounding to a whole opacity.
    node->runAction(ScaleBy::create(1.0f, 3));
    node->runAction(FadeIn::create(1.0f));
    node->runAction(TintTo::create(1.0f, 200, 100, 0));
    frames(30);
    EXPECT_NEAR(node->getScale(), 4, 1e-4);
    EXPECT_NEAR(node->getOpacity(), 178, 1);
    EXPECT_EQ(node->getColor(), Color3B(100, 100, 100));
    frames(30);
    EXPECT_FLOAT_EQ(node->getScaleX(), 6);
    EXPECT_FLOAT_EQ(node->getScaleY(), 6);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 0));

    node->runAction(FadeOut::create(0.5f));
    // Unlike the scaling above, these are final values, one per axis, and the scale of 6 does not
    // multiply them.
    node->runAction(ScaleTo::create(0.5f, 1, 2));
    frames(30);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getScaleX(), 1);
    EXPECT_EQ(node->getScaleY(), 2);
}

TEST_F(ActionsTest, RemoveSelfInASequenceFinishesItsFrame) {
    bool after = false, later = false;
    Node* raw = node.get();
    // The removal splits the sequence: steps due in the same frame still run, so the first flag is
    // set, but the second delay never gets its time and the last callback must not fire.
    node->runAction(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create(),
                                     CallFunc::create([&] { after = true; }), DelayTime::create(0.5f),
                                     CallFunc::create([&] { later = true; })));
    // In frame 30 the removal thus drops that owner while the node's own sequence is still being
    // stepped. The sequence has to cope with this to reach the next callback.
    node = nullptr; // the scene is now its only owner
    frames(30);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(after);
    // The manager must also let go of the unfinished sequence, not merely stop stepping it.
    EXPECT_EQ(Director::getInstance()->getActionManager()->totalActionCount(), 0);
    (void)raw;
    frames(60);
    EXPECT_FALSE(later);
}

TEST_F(ActionsTest, CallbackThatStopsItsOwnNodesActions) {
    int moved = 0;
    auto self = node.get();
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&, self] {
                                         // This stops the very sequence whose callback is running,
                                         // together with the vertical move, and then changes the
                                         // node's actions again. The manager has to bear both in
                                         // the middle of its step.
                                         self->stopAllActions();
                                         self->runAction(MoveBy::create(0.1f, Vec2(5, 0)));
                                         ++moved;
                                     })));
    node->runAction(MoveBy::create(1.0f, Vec2(0, 60)));
    frames(6);
    EXPECT_EQ(moved, 1);
    // Only the move added by the callback is left.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    // Taken as it stands, because the test does not settle whether the vertical move got its step
    // in frame 6 before it was stopped. What matters is that y stays put from here on.
    float y = node->getPositionY();
    frames(6);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5); // added in frame 6, stepped from frame 7
    EXPECT_FLOAT_EQ(node->getPositionY(), y);
}

TEST_F(ActionsTest, TagsStopAndCount) {
    auto a = MoveBy::create(1, Vec2(1, 0));
    auto b = MoveBy::create(1, Vec2(1, 0));
    auto c = RotateBy::create(1, 10);
    a->setTag(7);
    b->setTag(7);
    c->setTag(8);
    node->runAction(a);
    node->runAction(b);
    node->runAction(c);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(7), 2);
    EXPECT_EQ(node->getActionByTag(8), c.get());
    // Stops a single match, the one added first: the other action with tag 7 keeps running and is
    // now what the lookup returns.
    node->stopActionByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(7), 1);
    EXPECT_EQ(node->getActionByTag(7), b.get());
    // Clears what is left with tag 7 and leaves the rotation, which has tag 8.
    node->stopAllActionsByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAction(c);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
}

TEST_F(ActionsTest, ActionsOfANodeOffTheSceneWaitAndCount) {
    auto loose = Node::create();
    loose->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    frames(60);
    // The action counts as running although it is not stepped.
    EXPECT_EQ(loose->getNumberOfRunningActions(), 1);
    EXPECT_EQ(loose->getPositionX(), 0);
    scene->addChild(loose);
    // The second spent outside the scene is not made up for: the move needs its full 30 frames
    // once the node has been added.
    frames(30);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 10);
    EXPECT_EQ(loose->getNumberOfRunningActions(), 0);
}

TEST_F(ActionsTest, EaseWrapsItsInnerAction) {
    // The ease bends progress and not duration. At half time the rate of 2 gives 0.5^2 = 0.25, so
    // x is 25, yet the end stays at frame 60.
    node->runAction(EaseIn::create(MoveBy::create(1.0f, Vec2(100, 0)), 2));
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 25, 1e-3);
    EXPECT_EQ(frameActionsEnd(), 60u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
}

TEST_F(ActionsTest, EasedSequenceReachesEveryStep) {
    int calls = 0;
    // Eased progress advances in uneven amounts, so the boundary between steps need not be hit
    // exactly. The first move must still be completed, and the callback must run once, neither
    // skipped nor repeated.
    node->runAction(EaseSineInOut::create(Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)),
                                                           CallFunc::create([&] { ++calls; }),
                                                           MoveBy::create(0.5f, Vec2(0, 10)))));
    frames(60);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 10, 1e-4);
}

TEST(Eases, EndsAndMiddles) {
    // A plain function pointer holds both the eases that take only a time and lambdas without
    // captures, which fix a rate or period.
    struct Case { const char* name; float (*fn)(float); float mid; };
    // With a rate of 2, out is the square root, the inverse of in, so its middle is 0.7071. The
    // quadratic out is in turned around, 1 - 0.5^2 = 0.75, so the two are not interchangeable.
    const Case cases[] = {
        {"in 2", [](float t) { return ease::in(t, 2); }, 0.25f},
        {"out 2", [](float t) { return ease::out(t, 2); }, std::sqrt(0.5f)},
        {"inOut 2", [](float t) { return ease::inOut(t, 2); }, 0.5f},
        {"inOut 3", [](float t) { return ease::inOut(t, 3); }, 0.5f},
        {"sineIn", ease::sineIn, 1 - std::cos(kPi / 4)},
        {"sineOut", ease::sineOut, std::sin(kPi / 4)},
        {"sineInOut", ease::sineInOut, 0.5f},
        {"quadIn", ease::quadIn, 0.25f},
        {"quadOut", ease::quadOut, 0.75f},
        {"quadInOut", ease::quadInOut, 0.5f},
        {"elasticIn 0.3", [](float t) { return ease::elasticIn(t, 0.3f); }, -0.015625f},
        {"elasticOut 0.3", [](float t) { return ease::elasticOut(t, 0.3f); }, 1.015625f},
        {"elasticInOut 0.45", [](float t) { return ease::elasticInOut(t, 0.45f); }, 0.5f},
        {"backIn", ease::backIn, 0.125f * (2.70158f * 0.5f - 1.70158f) * 2},
        {"backOut", ease::backOut, 1 - 0.25f * (2.70158f * 0.5f - 1.70158f) + 0.0f},
        {"backInOut", ease::backInOut, 0.5f},
    };
    for (const Case& c : cases) {
        // Whatever happens between them, an ease must start at 0 and end at 1, or an action would
        // jump at its start or miss its target.
        EXPECT_NEAR(c.fn(0), 0, 1e-5) << c.name;
        EXPECT_NEAR(c.fn(1), 1, 1e-5) << c.name;
        EXPECT_NEAR(c.fn(0.5f), c.mid, 1e-4) << c.name;
    }
    // The rate in-out of the classic engine at a quarter: 0.5 * 0.5^rate.
    EXPECT_NEAR(ease::inOut(0.25f, 3), 0.0625f, 1e-6);
    // The second half mirrors the first: 1 - 0.5 * 0.5^3 = 0.9375.
    EXPECT_NEAR(ease::inOut(0.75f, 3), 0.9375f, 1e-6);
    // Back out overshoots before it settles.
    EXPECT_GT(ease::backOut(0.7f), 1.0f);
}

TEST_F(ActionsTest, EaseActionsFollowPennerAtEveryQuarter) {
    // Reference values from Penner's equations (b = 0, c = 1, d = 1; elastic amplitude 1,
    // back overshoot 1.70158), taken through the action wrappers so that each ease gets its
    // own rate or period.
    using Make = Ref<ActionInterval> (*)(ActionInterval*);
    // The five values belong to progress 0, 0.25, 0.5, 0.75 and 1.
    struct Case { const char* name; Make make; float at[5]; };
    // The lambdas spell out their return type because a function pointer needs an exact match,
    // while the create calls return differing wrapper types. As a sample of the values, out with
    // rate 3 at a quarter is the cube root of 0.25, about 0.63.
    const Case cases[] = {
        {"in 2", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseIn::create(a, 2); },
         {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"in 3", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseIn::create(a, 3); },
         {0, 0.015625f, 0.125f, 0.421875f, 1}},
        {"out 2", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseOut::create(a, 2); },
         {0, 0.5f, 0.7071068f, 0.8660254f, 1}},
        {"out 3", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseOut::create(a, 3); },
         {0, 0.6299605f, 0.7937005f, 0.9085603f, 1}},
        {"in-out 2", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseInOut::create(a, 2); },
         {0, 0.125f, 0.5f, 0.875f, 1}},
        {"in-out 3", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseInOut::create(a, 3); },
         {0, 0.0625f, 0.5f, 0.9375f, 1}},
        {"sine in", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseSineIn::create(a); },
         {0, 0.0761205f, 0.2928932f, 0.6173166f, 1}},
        {"sine out", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseSineOut::create(a); },
         {0, 0.3826834f, 0.7071068f, 0.9238795f, 1}},
        {"sine in-out", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseSineInOut::create(a); },
         {0, 0.1464466f, 0.5f, 0.8535534f, 1}},
        {"quad in", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseQuadraticActionIn::create(a); },
         {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"quad out", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseQuadraticActionOut::create(a); },
         {0, 0.4375f, 0.75f, 0.9375f, 1}},
        {"quad in-out", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseQuadraticActionInOut::create(a); },
         {0, 0.125f, 0.5f, 0.875f, 1}},
        {"elastic in 0.3", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseElasticIn::create(a, 0.3f); },
         {0, -0.0055243f, -0.015625f, 0.0883883f, 1}},
        {"elastic in 0.45", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseElasticIn::create(a, 0.45f); },
         {0, -0.0027621f, 0.0239389f, -0.1661158f, 1}},
        {"elastic out 0.3", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseElasticOut::create(a, 0.3f); },
         {0, 0.9116117f, 1.015625f, 1.0055243f, 1}},
        {"elastic out 0.45", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseElasticOut::create(a, 0.45f); },
         {0, 1.1661158f, 0.9760611f, 1.0027621f, 1}},
        {"elastic in-out 0.3",
         [](ActionInterval* a) -> Ref<ActionInterval> { return EaseElasticInOut::create(a, 0.3f); },
         {0, -0.0078125f, 0.5f, 1.0078125f, 1}},
        {"elastic in-out 0.45",
         [](ActionInterval* a) -> Ref<ActionInterval> { return EaseElasticInOut::create(a, 0.45f); },
         {0, 0.0119694f, 0.5f, 0.9880306f, 1}},
        {"back in", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseBackIn::create(a); },
         {0, -0.0641366f, -0.0876975f, 0.1825903f, 1}},
        {"back out", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseBackOut::create(a); },
         {0, 0.8174097f, 1.0876975f, 1.0641366f, 1}},
        {"back in-out", [](ActionInterval* a) -> Ref<ActionInterval> { return EaseBackInOut::create(a); },
         {0, -0.0996818f, 0.5f, 1.0996818f, 1}},
    };
    for (const Case& c : cases) {
        // Lies far outside the table, so an ease that never passes a value on fails at the first
        // quarter.
        float seen = -100;
        // The tween hands its progress straight to the lambda, which makes the eased value itself
        // visible. The inner action's temporary reference ends with this statement, so the wrapper
        // has to hold its own.
        Ref<ActionInterval> eased = c.make(ActionTween::create(1.0f, [&seen](float t) { seen = t; }));
        ASSERT_TRUE(eased) << c.name;
        // The action is driven by hand, without the Director: exact quarters go in, free of frame
        // steps. It needs a target first, though the tween changes nothing on the node.
        eased->startWithTarget(node);
        for (int q = 0; q <= 4; ++q) {
            eased->update(0.25f * static_cast<float>(q));
            EXPECT_NEAR(seen, c.at[q], 2e-5) << c.name << " at " << 0.25 * q;
        }
        // Pairs with the start above, since no manager is running this action to end it.
        eased->stop();
    }
}

TEST_F(ActionsTest, EasedActionsEndExactlyOnTheirLastValue) {
    // Eases that overshoot (elastic, back) must still leave the node where the action ends.
    node->runAction(EaseElasticOut::create(RotateTo::create(0.5f, 90), 0.8f));
    node->runAction(EaseBackOut::create(MoveTo::create(0.5f, Vec2(40, 0))));
    node->runAction(EaseElasticIn::create(ScaleTo::create(0.5f, 3), 3.0f));
    EXPECT_EQ(frameActionsEnd(), 30u);
    EXPECT_FLOAT_EQ(node->getRotation(), 90);
    EXPECT_FLOAT_EQ(node->getPositionX(), 40);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
}

} // namespace
