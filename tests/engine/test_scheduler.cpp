// Per-node updates, timed call-backs and the global time scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Records the dt of every update and can run a hook from inside it.
class Ticker : public Node {
public:
    static Ref<Ticker> create() { return initOrNull(new Ticker()); }
    void update(float dt) override {
        dts.push_back(dt);
        if (log) log->push_back(name);
        if (hook) {
            // The copy is what gets called, because a hook may remove this node and so destroy it,
            // hook member included, in mid-call. For the same reason nothing after the call
            // touches a member.
            auto h = hook;
            h();
        }
    }
    std::vector<float> dts;
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void()> hook;
};

class SchedulerTest : public ::testing::Test {
protected:
    // Table-driven tests call this again for each row. Dropping the old Director first resets the
    // frame count, so a row's expected frames are counted from 1.
    void SetUp() override {
        Director::resetInstance();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        node = Ticker::create();
        scene->addChild(node);
    }
    void TearDown() override { Director::resetInstance(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(false);
    }
    // Meant for use inside a call-back: the Director counts a frame only after its call-backs have
    // run, so during the first frame the total is still 0 and this gives 1.
    unsigned long frame() const { return Director::getInstance()->getTotalFrames() + 1; }
    Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

    Ref<Scene> scene;
    Ref<Ticker> node;
};

TEST_F(SchedulerTest, TimeScaleStretchesActionsAndUpdates) {
    // timerFrame: the first call of a 0.25 s timer, which the time scale stretches too.
    // The pace is the player's speed of the whole game: it multiplies the game's own scale
    // (a held finger's slow motion), so both at a half make a quarter.
    struct Case { float scale; double pace; unsigned long endFrame; unsigned long timerFrame; };
    // An unscaled second is 60 frames, so the move ends at 60 / (scale * pace) and the timer fires
    // at 15 / (scale * pace), both rounded up to a whole frame. Scale 2 gives 7.5, hence 8; pace
    // 0.7 gives 85.7 and 21.4, hence 86 and 22.
    const Case cases[] = {{1.0f, 1.0, 60, 15},  {0.5f, 1.0, 120, 30}, {0.25f, 1.0, 240, 60}, {2.0f, 1.0, 30, 8},
                          {1.0f, 0.5, 120, 30}, {0.5f, 0.5, 240, 60}, {1.0f, 0.7, 86, 22}, {1.0f, 0.0, 60, 15}};
    for (const Case& c : cases) {
        SetUp();
        scheduler()->setTimeScale(c.scale);
        scheduler()->setPace(c.pace);
        node->scheduleUpdate();
        node->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
        unsigned long timerAt = 0;
        node->schedule([&](float) { timerAt = timerAt ? timerAt : Director::getInstance()->getTotalFrames() + 1; },
                       0.25f, "timer");
        unsigned long end = 0;
        // The slowest row needs 240 frames; the limit turns a move that never ends into a failed
        // check instead of an endless loop.
        for (int i = 0; i < 500 && !end; ++i) {
            frames(1);
            if (node->getNumberOfRunningActions() == 0) end = Director::getInstance()->getTotalFrames();
        }
        EXPECT_EQ(end, c.endFrame) << "scale " << c.scale << " pace " << c.pace;
        EXPECT_EQ(timerAt, c.timerFrame) << "scale " << c.scale << " pace " << c.pace;
        ASSERT_FALSE(node->dts.empty());
        const double pace = c.pace > 0 ? c.pace : 1.0; // no pace at all is no pace
        EXPECT_FLOAT_EQ(node->dts[0], static_cast<float>(c.scale * pace / 60.0)) << "scale " << c.scale;
    }
}

TEST_F(SchedulerTest, ActionsThenUpdatesThenTimersEachInScheduleOrder) {
    std::vector<std::string> log;
    auto second = Ticker::create();
    scene->addChild(second);
    node->log = second->log = &log;
    node->name = "update A";
    second->name = "update B";
    // This node joined the scene last but is scheduled first, so B before A in the log shows that
    // updates follow the order of scheduling, not of the children.
    second->scheduleUpdate();
    node->scheduleUpdate();
    node->schedule([&](float) { log.push_back("timer 1"); }, "t1");
    second->schedule([&](float) { log.push_back("timer 2"); }, "t2");
    node->runAction(CallFunc::create([&] { log.push_back("action"); }));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"action", "update B", "update A", "timer 1", "timer 2"}));
}

TEST_F(SchedulerTest, TimersFireOnIntervalsWithoutDrift) {
    struct Case { float interval; int repeat; float delay; std::vector<unsigned long> frames; };
    // Repeat counts the calls after the first, so 2 gives three calls, and -1 means no end. A
    // delay takes the place of the first interval: 0.5 with delay 0.25 fires at frame 15, then 30
    // frames later at 45. Interval 0 fires on every frame.
    const std::vector<Case> cases = {
        {0.25f, -1, 0, {15, 30, 45, 60, 75, 90, 105, 120}},
        {0.25f, 2, 0, {15, 30, 45}},
        {0.5f, 1, 0.25f, {15, 45}},
        {0, 3, 0, {1, 2, 3, 4}},
        {0, 0, 0.1f, {6}},
        {0.1f, -1, 0, {6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 102, 108, 114, 120}},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<unsigned long> fired;
        node->schedule([&](float) { fired.push_back(frame()); }, c.interval, c.repeat, c.delay, "t");
        frames(120);
        EXPECT_EQ(fired, c.frames) << "interval " << c.interval << " repeat " << c.repeat << " delay " << c.delay;
    }
}

TEST_F(SchedulerTest, ScheduleOnceAndRescheduling) {
    std::vector<unsigned long> once, every;
    node->scheduleOnce([&](float) { once.push_back(frame()); }, 0.5f, "once");
    node->schedule([&](float) { every.push_back(frame()); }, 0.5f, "every");
    // The same key again changes only the interval.
    node->schedule([&](float) { every.push_back(1000); }, 0.25f, "every");
    frames(60);
    EXPECT_EQ(once, (std::vector<unsigned long>{30}));
    EXPECT_EQ(every, (std::vector<unsigned long>{15, 30, 45, 60}));
    EXPECT_FALSE(node->isScheduled("once"));
    EXPECT_TRUE(node->isScheduled("every"));
    node->unschedule("every");
    EXPECT_FALSE(node->isScheduled("every"));
}

TEST_F(SchedulerTest, EntriesAddedDuringAFrameRunFromTheNext) {
    std::vector<unsigned long> late;
    auto other = Ticker::create();
    scene->addChild(other);
    node->scheduleUpdate();
    // Runs inside node's update in both frames; the checks keep the second run from scheduling
    // anything again.
    node->hook = [&] {
        if (!other->isUpdateScheduled()) other->scheduleUpdate();
        if (!node->isScheduled("late")) node->schedule([&](float) { late.push_back(frame()); }, "late");
    };
    frames(1);
    EXPECT_TRUE(other->dts.empty());
    EXPECT_TRUE(late.empty());
    frames(1);
    EXPECT_EQ(other->dts.size(), 1u);
    EXPECT_EQ(late, (std::vector<unsigned long>{2}));
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleAndRemoveTheirOwnNode) {
    int calls = 0;
    node->schedule(
        [&](float) {
            ++calls;
            node->unschedule("self");
        },
        "self");
    auto doomed = Ticker::create();
    scene->addChild(doomed);
    doomed->scheduleUpdate();
    Ticker* raw = doomed.get();
    // Holds a plain pointer, since a Ref kept in the node's own hook would form a cycle and keep
    // the node alive. The removal drops the last Ref while the node's update is still running.
    doomed->hook = [raw] { raw->removeFromParent(); };
    doomed = nullptr; // the scene's Ref is the last one
    // Scheduled after doomed, so its three updates show that the scheduler carries on past an
    // entry that vanished during the frame.
    node->scheduleUpdate();
    frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(node->dts.size(), 3u);
}

TEST_F(SchedulerTest, NodesOffTheSceneArePaused) {
    auto loose = Ticker::create();
    int timer = 0;
    loose->scheduleUpdate();
    loose->schedule([&](float) { ++timer; }, "t");
    frames(5);
    EXPECT_TRUE(loose->dts.empty());
    EXPECT_EQ(timer, 0);
    // Entries made off the scene are kept but stand still. They run from here on, without making
    // up for the five frames missed.
    scene->addChild(loose);
    frames(5);
    EXPECT_EQ(loose->dts.size(), 5u);
    EXPECT_EQ(timer, 5);
    loose->removeFromParent(false);
    frames(5);
    EXPECT_EQ(loose->dts.size(), 5u);
}

TEST_F(SchedulerTest, TimersOfPlainTargets) {
    int owner = 0, fired = 0;
    // The address of owner only identifies the target; interval 0 and repeat -1 mean a call on
    // each frame. Three frames run, three are paused and one runs after the resume, which makes 4.
    scheduler()->schedule([&](float) { ++fired; }, &owner, 0, -1, 0, false, "plain");
    frames(3);
    scheduler()->pauseTarget(&owner);
    frames(3);
    EXPECT_TRUE(scheduler()->isTargetPaused(&owner));
    scheduler()->resumeTarget(&owner);
    frames(1);
    EXPECT_EQ(fired, 4);
    scheduler()->unscheduleAllForTarget(&owner);
    frames(1);
    EXPECT_EQ(fired, 4);
}

} // namespace
