// Running and replacing scenes, the frame, resets; the shared random engine and the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/KeyValueStore.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Counts how many of its kind are alive.
class Counted : public Node {
public:
    // The Ref made here is the first owner of the node. Tests hand it to a scene and drop their
    // own copy to learn when the engine lets go.
    static Ref<Counted> create() { return initOrNull(new Counted()); }
    // The constructor adds one and the destructor takes one away, so alive is the number of nodes
    // not yet freed. It is static and outlasts a test, so each test that reads it sets it to 0
    // first.
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    static int alive;
};
int Counted::alive = 0;

// The director is shared by the whole process, so it is reset on both sides of each test: no
// scene, hook or time scale leaks in or out. d() asks for the instance every time, so no test
// holds a pointer across a reset.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override { Director::resetInstance(); }
    void TearDown() override { Director::resetInstance(); }
    Director* d() { return Director::getInstance(); }
};

// replaceScene only notes the wish. The running scene stays the first until mainLoop makes the
// switch, so code that runs after the request in the same frame still sees the old scene.
TEST_F(DirectorTest, ReplaceTakesEffectAtTheNextFrame) {
    auto first = Scene::create(), second = Scene::create();
    d()->runWithScene(first);
    EXPECT_EQ(d()->getRunningScene(), first.get());
    EXPECT_TRUE(first->isRunning());
    auto n = Node::create();
    first->addChild(n);
    n->runAction(MoveBy::create(10, Vec2(1, 0)));
    d()->replaceScene(second);
    EXPECT_EQ(d()->getRunningScene(), first.get());
    d()->mainLoop(false);
    EXPECT_EQ(d()->getRunningScene(), second.get());
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(n->getNumberOfRunningActions(), 0); // the old scene was cleaned up
}

TEST_F(DirectorTest, AReplacedSceneLivesToTheEndOfItsFrame) {
    Counted::alive = 0;
    {
        // The block ends the life of the local Refs. After it the old scene is held by the
        // director alone and the keeper by that scene, so the count shows the director's doing and
        // not the test's.
        auto first = Scene::create();
        d()->runWithScene(first);
        auto keeper = Counted::create();
        first->addChild(keeper);
        d()->replaceScene(Scene::create());
    }
    // -1 is a count that cannot occur, so a hook that never ran fails the check. The hook must see
    // 1, as the old scene outlives the switch, and after mainLoop the count must be 0.
    int aliveDuringFrame = -1;
    d()->addEndOfFrameHook([&] { aliveDuringFrame = Counted::alive; });
    d()->mainLoop(false);
    EXPECT_EQ(aliveDuringFrame, 1);
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(DirectorTest, ACallbackThatReplacesTheSceneTwice) {
    auto first = Scene::create(), second = Scene::create(), third = Scene::create();
    d()->runWithScene(first);
    // The callback runs inside the first frame. The second frame gives a scene asked for during
    // the first its turn to come on, and the second scene must never be left running.
    first->runAction(CallFunc::create([&] {
        d()->replaceScene(second);
        d()->replaceScene(third); // the last one asked wins
    }));
    d()->mainLoop(false);
    d()->mainLoop(false);
    EXPECT_EQ(d()->getRunningScene(), third.get());
    EXPECT_FALSE(second->isRunning());
}

TEST_F(DirectorTest, ReplacingTheRunningSceneByItselfKeepsItAlive) {
    auto first = Scene::create(), second = Scene::create();
    d()->runWithScene(first);
    auto n = Node::create();
    first->addChild(n);
    n->runAction(MoveBy::create(1, Vec2(60, 0)));
    // The request for the second scene is overwritten before any frame runs. Going back to the
    // running scene must not clean it up: its child still runs and keeps its action.
    d()->replaceScene(second);
    d()->replaceScene(first); // changed its mind: stay
    d()->mainLoop(false);
    EXPECT_EQ(d()->getRunningScene(), first.get());
    EXPECT_TRUE(n->isRunning());
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
    // One frame of 1/60 s at 60 units a second moves the node by 1, so the scene was stepped as
    // usual in the frame that settled the request.
    EXPECT_NEAR(n->getPositionX(), 1, 1e-4);
}

TEST_F(DirectorTest, FramesHooksAndSettings) {
    d()->setFrameSize(Size(800, 600));
    d()->setContentScaleFactor(2);
    d()->setContentScaleFactor(0); // ignored: a picture would have no size
    EXPECT_EQ(d()->getVisibleSize(), Size(800, 600));
    EXPECT_EQ(d()->getContentScaleFactor(), 2);
    // A new scene takes its size from the visible size at its creation, so the frame size has to
    // be set before. The content scale of 2 does not halve or double it.
    EXPECT_EQ(Scene::create()->getContentSize(), Size(800, 600));
    int hooks = 0;
    // A hook stays registered after it has run: added once, it is called in each of the three
    // frames.
    d()->addEndOfFrameHook([&] { ++hooks; });
    d()->runWithScene(Scene::create());
    for (int i = 0; i < 3; ++i) d()->mainLoop(true); // drawing without a backend only visits
    EXPECT_EQ(d()->getTotalFrames(), 3u);
    EXPECT_EQ(hooks, 3);
    d()->stopAnimation();
    EXPECT_FALSE(d()->isAnimating());
    d()->startAnimation();
    EXPECT_TRUE(d()->isAnimating());
    EXPECT_FALSE(d()->hasEnded());
    d()->end();
    EXPECT_TRUE(d()->hasEnded());
}

TEST_F(DirectorTest, EachFrameStepsByTheFrameInterval) {
    struct Case { double interval; float timeScale; unsigned long endFrame; };
    // The frame count is the action's 1 s divided by interval times scale. For 1/30 at scale 0.5 a
    // frame advances 1/60 s, which takes 60 frames.
    const Case cases[] = {{1.0 / 60, 1, 60}, {1.0 / 30, 1, 30}, {1.0 / 30, 0.5f, 60}, {1.0 / 120, 1, 120}};
    for (const Case& c : cases) {
        // Called by hand to reset the director for each case, so the frame count starts at 0 and
        // the last time scale is gone.
        SetUp();
        d()->setAnimationInterval(c.interval);
        d()->getScheduler()->setTimeScale(c.timeScale);
        auto scene = Scene::create();
        d()->runWithScene(scene);
        // The loop below gives up at 500 frames, so an action that never finishes fails the
        // comparison instead of hanging the run.
        scene->runAction(MoveBy::create(1.0f, Vec2(1, 0)));
        while (scene->getNumberOfRunningActions() > 0 && d()->getTotalFrames() < 500) d()->mainLoop(false);
        EXPECT_EQ(d()->getTotalFrames(), c.endFrame) << "interval " << c.interval << " scale " << c.timeScale;
    }
}

TEST_F(DirectorTest, ASettingWrittenInAFrameIsOnDiskWhenTheFrameEnds) {
    // No host hook here: the frame itself must save what it changed.
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("vellora-frame-store-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    KeyValueStore* store = KeyValueStore::getInstance();
    store->clearForTests();
    ASSERT_TRUE(store->open(dir.string()));
    auto scene = Scene::create();
    d()->runWithScene(scene);
    // At the default 1/60 s a frame, the delay of 0.5 s ends in the 30th frame, and the value is
    // written there.
    scene->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([store] {
                                          store->setStringForKey("level", "7");
                                      })));
    // Reads the file itself and not the store, which would answer from memory. A file that does
    // not exist yet gives an empty text, so searching it finds nothing.
    auto onDisk = [&] {
        std::ifstream in(dir / "settings.json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // 29 frames make about 0.483 s, just short of the delay. The next one both runs the callback
    // and must save its change before mainLoop returns.
    for (int i = 0; i < 29; ++i) d()->mainLoop(false);
    EXPECT_EQ(onDisk().find("level"), std::string::npos);
    d()->mainLoop(false);
    EXPECT_NE(onDisk().find("\"level\": \"7\""), std::string::npos) << onDisk();
    EXPECT_FALSE(store->isDirty());
    store->clearForTests();
    fs::remove_all(dir);
}

TEST_F(DirectorTest, ResetDropsEverything) {
    Counted::alive = 0;
    auto scene = Scene::create();
    d()->runWithScene(scene);
    auto n = Counted::create();
    scene->addChild(n);
    n->runAction(RepeatForever::create(MoveBy::create(1, Vec2(1, 0))));
    n->scheduleUpdate();
    // A call-back holding its own node would be a cycle; the reset still breaks it.
    Ref<Node> held = n;
    n->schedule([held](float) {}, "holds");
    auto l = TouchListener::create();
    d()->getEventDispatcher()->addTouchListener(l, n);
    d()->getScheduler()->setTimeScale(0.5f);
    // The test lets go of its own Refs first. What still holds the node is the scene and the
    // scheduled callback's copy of held, and the reset has to undo both for the count to reach 0.
    scene = nullptr;
    held = nullptr;
    n = nullptr;
    Director::resetInstance();
    EXPECT_EQ(Counted::alive, 0);
    // The director must be usable again straight after a reset, with empty managers, a time scale
    // of 1 and a texture cache in place.
    EXPECT_EQ(d()->getRunningScene(), nullptr);
    EXPECT_EQ(d()->getActionManager()->totalActionCount(), 0);
    EXPECT_EQ(d()->getEventDispatcher()->touchListenerCount(), 0u);
    EXPECT_EQ(d()->getScheduler()->getTimeScale(), 1.0f);
    EXPECT_NE(d()->getTextureCache(), nullptr);
}

TEST(RandomEngine, SameSeedSameDraws) {
    Random::seed(42);
    std::vector<uint32_t> a;
    for (int i = 0; i < 8; ++i) a.push_back(Random::next());
    Random::seed(42);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::next(), a[i]);
    // The seed reported is the one last set, not a state that moves on with the draws.
    EXPECT_EQ(Random::currentSeed(), 42u);
    Random::seed(43);
    EXPECT_NE(Random::next(), a[0]);
}

TEST(RandomEngine, DistributionsStayInRange) {
    Random::seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // Whole numbers include both ends, so -2 to 2 has five values. float01 and minus1To1 leave
        // out their upper end, while floatInRange may return it.
        int v = Random::intInRange(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen.insert(v);
        float f = Random::float01();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        float m = Random::minus1To1();
        ASSERT_GE(m, -1.0f);
        ASSERT_LT(m, 1.0f);
        float r = Random::floatInRange(5, 6);
        ASSERT_GE(r, 5.0f);
        ASSERT_LE(r, 6.0f);
    }
    EXPECT_EQ(seen.size(), 5u); // both ends are drawn
    EXPECT_EQ(Random::intInRange(7, 7), 7);
    // This range has 2^32 values, one more than a uint32_t can count, and its width overflows an
    // int. Any result is in range, so the call only has to return.
    int wide = Random::intInRange(INT32_MIN, INT32_MAX);
    (void)wide;
}

TEST(DebugLog, LogOnceReportsEachMessageOnce) {
    setLogQuiet(true);
    // Earlier tests in the same process may have logged too, so only the difference counts: three
    // calls with two different texts add 2.
    int before = logOnceCount();
    logOnce("missing picture: a.png");
    logOnce("missing picture: a.png");
    logOnce("missing picture: b.png");
    EXPECT_EQ(logOnceCount() - before, 2);
    setLogQuiet(false);
}

} // namespace
