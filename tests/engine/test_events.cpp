// Touch priority, claiming and swallowing, the global switch, and key listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Plays touches and keys into the event dispatcher by hand and checks who hears them and in what
// order. SetUp runs a fresh scene, since only listeners on nodes of the running scene are heard.
// Tests hang nodes under it with child(), attach listeners with listen(), send events and compare
// the shared log with the expected lines. The callbacks write to the fixture through its pointer,
// so TearDown resets the director while the fixture is still alive. Tests that loop over cases
// call SetUp again and clear the log themselves.
class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::resetInstance();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { Director::resetInstance(); }
    EventDispatcher* events() { return Director::getInstance()->getEventDispatcher(); }

    // A node with a listener that logs "<name> began|moved|ended|cancelled".
    Ref<TouchListener> listen(Node* node, const std::string& name, bool claim, bool swallow) {
        auto l = TouchListener::create();
        l->setSwallowTouches(swallow);
        // The answer to onTouchBegan is the claim: only a listener that returned true hears that
        // finger's moves and its end. name and claim are captured by value, as they are gone when
        // a touch arrives.
        l->onTouchBegan = [this, name, claim](Touch*) {
            log.push_back(name + " began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*) { log.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](Touch*) { log.push_back(name + " ended"); };
        // No cancel callback is set here, so a cancelled touch is logged as "ended". A test that
        // wants to tell them apart sets onTouchCancelled on the listener returned.
        events()->addTouchListener(l, node);
        return l;
    }
    // The Ref returned keeps the node alive after its removal from the parent, so a test can tell
    // removal from destruction by keeping or dropping it.
    Ref<Node> child(Node* parent, int z) {
        auto n = Node::create();
        parent->addChild(n, z);
        return n;
    }
    // One whole press with a real move in between, from (5,5) to (6,6). It leaves the finger up,
    // so the same id can be used again.
    void tap(int id = 0) {
        events()->touchBegan(id, Vec2(5, 5), 0, 0);
        events()->touchMoved(id, Vec2(6, 6), 0, 0);
        events()->touchEnded(id, Vec2(6, 6));
    }

    Ref<Scene> scene;
    std::vector<std::string> log;
};

TEST_F(EventsTest, WhatIsDrawnOnTopHearsFirst) {
    // Drawing goes back to front: behindBack (z -1, under its parent), back, onBack, then front (z
    // 1). Touches are offered in exactly the reverse order.
    auto back = child(scene, 0), front = child(scene, 1), behindBack = child(back, -1), onBack = child(back, 0);
    // Added in the opposite of draw order, to show the graph decides.
    listen(front, "front", false, false);
    // None of these listeners claims or swallows, so a single touch passes through all four and
    // the log shows the full order.
    listen(onBack, "onBack", false, false);
    listen(back, "back", false, false);
    listen(behindBack, "behindBack", false, false);
    events()->touchBegan(0, Vec2(1, 1), 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"front began", "onBack began", "back began", "behindBack began"}));
    // Raising a node changes who hears first without any draw.
    log.clear();
    // With z 2 against front's 1, back rises together with its children, so front drops from first
    // to last. A new finger is used below because finger 0 was never lifted.
    back->setLocalZOrder(2);
    events()->touchBegan(1, Vec2(1, 1), 0, 0);
    EXPECT_EQ(log[0], "onBack began");
    EXPECT_EQ(log[3], "front began");
}

TEST_F(EventsTest, ClaimingAndSwallowing) {
    struct Case {
        const char* name;
        bool topClaims, topSwallows;
        std::vector<std::string> expect;
    };
    // Swallowing counts only together with a claim. In the last case top would swallow but does
    // not claim, so bottom still gets the whole touch and top hears nothing after its begin.
    const std::vector<Case> cases = {
        {"claimed and swallowed", true, true, {"top began", "top moved", "top ended"}},
        {"claimed, not swallowed",
         true,
         false,
         {"top began", "bottom began", "top moved", "bottom moved", "top ended", "bottom ended"}},
        {"not claimed", false, true, {"top began", "bottom began", "bottom moved", "bottom ended"}},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so the listeners of the case before do not answer too.
        SetUp();
        log.clear();
        auto bottom = child(scene, 0), top = child(scene, 1);
        listen(top, "top", c.topClaims, c.topSwallows);
        listen(bottom, "bottom", true, true);
        tap();
        EXPECT_EQ(log, c.expect) << c.name;
        EXPECT_FALSE(events()->isTouchDown(0)) << c.name;
    }
}

TEST_F(EventsTest, TouchesCarryTheirFingerAndForce) {
    auto n = child(scene, 0);
    auto l = TouchListener::create();
    // Touches are stored as copies, so each entry keeps the state as it was at its own call.
    std::vector<Touch> seen;
    l->onTouchBegan = [&](Touch* t) {
        seen.push_back(*t);
        return true;
    };
    l->onTouchMoved = [&](Touch* t) { seen.push_back(*t); };
    l->onTouchEnded = [&](Touch* t) { seen.push_back(*t); };
    events()->addTouchListener(l, n);
    events()->touchBegan(3, Vec2(10, 20), 0.5f, 2.0f);
    events()->touchMoved(3, Vec2(15, 25), 1.5f, 2.0f);
    events()->touchMoved(4, Vec2(0, 0), 0, 0); // another finger never went down
    events()->touchEnded(3, Vec2(16, 26));
    // Finger 3's begin, move and end make three. The move of finger 4 adds nothing, as no begin
    // was claimed for it.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].getID(), 3);
    EXPECT_EQ(seen[1].getLocation(), Vec2(15, 25));
    // At the first move the previous place and the start are both where the finger went down. The
    // force is the newest one, 1.5, no longer the 0.5 of the begin.
    EXPECT_EQ(seen[1].getPreviousLocation(), Vec2(10, 20));
    EXPECT_EQ(seen[1].getStartLocation(), Vec2(10, 20));
    EXPECT_EQ(seen[1].getCurrentForce(), 1.5f);
    EXPECT_EQ(seen[1].getMaxForce(), 2.0f);
    EXPECT_EQ(seen[2].getLocation(), Vec2(16, 26));
}

TEST_F(EventsTest, CancelReachesTheClaimerAsAnEndUnlessItListensForCancels) {
    auto a = child(scene, 1), b = child(scene, 0);
    // Neither listener swallows, so both claim both fingers. Cancelling everything then gives two
    // fingers times two listeners, four lines: finger by finger, the topmost listener first.
    listen(a, "a", true, false);
    auto lb = listen(b, "b", true, false);
    lb->onTouchCancelled = [this](Touch*) { log.push_back("b cancelled"); };
    events()->touchBegan(0, Vec2(), 0, 0);
    events()->touchBegan(1, Vec2(), 0, 0);
    log.clear();
    events()->touchCancelled(-1); // every finger
    EXPECT_EQ(log, (std::vector<std::string>{"a ended", "b cancelled", "a ended", "b cancelled"}));
    EXPECT_FALSE(events()->isTouchDown(0));
    EXPECT_FALSE(events()->isTouchDown(1));
}

TEST_F(EventsTest, TheGlobalSwitch) {
    auto n = child(scene, 0);
    listen(n, "n", true, true);
    events()->setTouchEnabled(false);
    // The switch is off for the whole press, so nobody can claim it and no end is owed to anyone.
    tap();
    EXPECT_TRUE(log.empty());

    // A finger that was claimed before the switch went off still ends, so nothing stays held;
    // its moves while off are not delivered.
    events()->setTouchEnabled(true);
    events()->touchBegan(0, Vec2(), 0, 0);
    events()->setTouchEnabled(false);
    events()->touchMoved(0, Vec2(1, 1), 0, 0);
    events()->touchEnded(0, Vec2(1, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"n began", "n ended"}));

    // A finger that went down while off is nobody's when the switch comes back on.
    log.clear();
    events()->touchBegan(0, Vec2(), 0, 0);
    events()->setTouchEnabled(true);
    events()->touchMoved(0, Vec2(1, 1), 0, 0);
    events()->touchEnded(0, Vec2(1, 1));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, HiddenDisabledAndOffSceneListenersHearNothing) {
    // Each node but the last is deaf for one reason: a hidden parent, a disabled listener, no
    // place in the scene. Those three would claim and swallow, and two of them lie above shown, so
    // a touch that reached one would be missing from shown's log.
    auto hiddenParent = child(scene, 3), underHidden = child(hiddenParent, 0), disabled = child(scene, 2),
         loose = Node::create(), shown = child(scene, 0);
    hiddenParent->setVisible(false);
    listen(underHidden, "underHidden", true, true);
    listen(disabled, "disabled", true, true)->setEnabled(false);
    listen(loose, "loose", true, true);
    // Shown does not claim, so its log holds the begin and nothing of the move and the end.
    listen(shown, "shown", false, false);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"shown began"}));
}

TEST_F(EventsTest, ListenersGoWithTheirNode) {
    auto n = child(scene, 0);
    listen(n, "n", true, true);
    auto kid = child(n, 0);
    listen(kid, "kid", true, false);
    // The test still holds both nodes in n and kid, so the count falls to 0 below through the
    // clean-up on removal and not through their destruction.
    EXPECT_EQ(events()->touchListenerCount(), 2u);
    n->removeFromParent(); // with clean-up, the subtree's listeners too
    EXPECT_EQ(events()->touchListenerCount(), 0u);
    auto m = child(scene, 0);
    listen(m, "m", true, true);
    // Removal without clean-up leaves the listener to the node. Dropping the last Ref then
    // destroys the node, and the listener must go with it, or the dispatcher would be left with a
    // listener for a dead node.
    m->removeFromParent(false);
    m = nullptr; // destroyed without clean-up
    EXPECT_EQ(events()->touchListenerCount(), 0u);
    tap();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, ListenersChangedDuringDispatch) {
    auto top = child(scene, 2), middle = child(scene, 1), bottom = child(scene, 0);
    // lm keeps the middle listener itself alive. Its silence later shows that it was taken out of
    // the dispatch, not just that it was freed.
    auto lm = listen(middle, "middle", true, false);
    listen(bottom, "bottom", true, false);
    auto lt = TouchListener::create();
    // A raw pointer, so the callback does not own the node. Once middle is set to null the scene
    // is its only holder here, and the removal inside the callback destroys it in mid-dispatch.
    Node* rawMiddle = middle.get();
    lt->onTouchBegan = [&, rawMiddle](Touch*) {
        log.push_back("top began");
        rawMiddle->removeFromParent(); // its listener goes mid-dispatch
        // This listener is added while the touch is being handed round, so it must not hear that
        // touch, though it would claim it. It belongs to the scene, which lies behind the other
        // nodes.
        listen(scene, "late", true, false);
        // Top does not claim, so the touch goes on: past the removed middle listener to bottom,
        // which claims it and later hears the end.
        return false;
    };
    events()->addTouchListener(lt, top);
    middle = nullptr;
    events()->touchBegan(0, Vec2(), 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"top began", "bottom began"}));
    events()->touchEnded(0, Vec2());
    EXPECT_EQ(log.back(), "bottom ended");
}

TEST_F(EventsTest, ARepeatedDownEndsTheFirstPress) {
    auto n = child(scene, 0);
    listen(n, "n", true, true);
    events()->touchBegan(0, Vec2(), 0, 0);
    // The finger goes down again with no up in between. The dispatcher first ends the old press
    // for its claimer, so a listener never gets two begins in a row for one finger.
    events()->touchBegan(0, Vec2(), 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"n began", "n ended", "n began"}));
}

TEST_F(EventsTest, KeysReachEveryRunningListener) {
    auto back = child(scene, 0), front = child(scene, 1), loose = Node::create();
    std::vector<std::string> heard;
    auto add = [&](Node* node, const std::string& name) {
        auto k = KeyListener::create();
        // Keys are not claimed or swallowed: each listener on a running node hears them, the
        // topmost first. Any key but Back is logged as "menu", which is enough as only those two
        // are sent.
        k->onKeyReleased = [&heard, name](KeyCode key) {
            heard.push_back(name + (key == KeyCode::Back ? " back" : " menu"));
        };
        events()->addKeyListener(k, node);
        return k;
    };
    add(back, "back");
    add(front, "front");
    add(loose, "loose");
    events()->keyReleased(KeyCode::Back);
    events()->keyReleased(KeyCode::Menu);
    EXPECT_EQ(heard, (std::vector<std::string>{"front back", "back back", "front menu", "back menu"}));
    heard.clear();
    // The local Ref keeps front alive, so it is the removal from the scene that silences it.
    front->removeFromParent();
    events()->keyReleased(KeyCode::Back);
    EXPECT_EQ(heard, (std::vector<std::string>{"back back"}));
}

TEST_F(EventsTest, TheSelectKeyHoldsFingerZeroUntilItIsReleased) {
    auto n = child(scene, 0);
    listen(n, "n", true, true);
    std::vector<std::string> keys;
    auto k = KeyListener::create();
    k->onKeyPressed = [&keys](KeyCode) { keys.push_back("pressed"); };
    // By the time a listener hears the release, the finger is up.
    k->onKeyReleased = [&](KeyCode) { keys.push_back(events()->isTouchDown(0) ? "released, held" : "released"); };
    events()->addKeyListener(k, n);

    // The key press only tells the key listeners. The touch is a separate step, beginKeyTouch,
    // which puts finger 0 down at the given point and returns whether it did.
    events()->keyPressed(KeyCode::Select);
    EXPECT_TRUE(events()->beginKeyTouch(Vec2(640, 360)));
    EXPECT_TRUE(events()->isKeyTouchDown());
    events()->keyReleased(KeyCode::Back); // another key lets nothing go
    EXPECT_TRUE(events()->isTouchDown(0));
    events()->keyReleased(KeyCode::Select);
    EXPECT_FALSE(events()->isTouchDown(0));
    EXPECT_EQ(log, (std::vector<std::string>{"n began", "n ended"}));
    // "released, held" comes from Back, let go while Select still holds the finger; the plain
    // "released" comes from Select, whose touch was ended before its listeners were told.
    EXPECT_EQ(keys, (std::vector<std::string>{"pressed", "released, held", "released"}));

    // A finger already down keeps its touch: the key makes none and ends none.
    log.clear();
    events()->touchBegan(0, Vec2(), 0, 0);
    EXPECT_FALSE(events()->beginKeyTouch(Vec2(640, 360)));
    // The dispatcher remembers whether finger 0 was put down by the key. Here it was not, so the
    // release leaves the real finger down, and the test lifts it itself.
    events()->keyReleased(KeyCode::Select);
    EXPECT_TRUE(events()->isTouchDown(0));
    events()->touchEnded(0, Vec2());

    // A cancelled key touch (the game went to the background) is over for the key too.
    EXPECT_TRUE(events()->beginKeyTouch(Vec2(640, 360)));
    events()->touchCancelled(-1);
    EXPECT_FALSE(events()->isKeyTouchDown());
    // A real finger now takes id 0 while the Select key is still waiting for its release. If the
    // cancel had not also cleared the key's hold, that late release would end this finger's touch.
    events()->touchBegan(0, Vec2(), 0, 0);
    events()->keyReleased(KeyCode::Select);
    EXPECT_TRUE(events()->isTouchDown(0)) << "the key's release must not end a finger it does not hold";
}

// The pointer's activity is what hides a keyboard's highlight: a mouse move or a finger
// counts, the Select key's stand-in finger does not.
TEST_F(EventsTest, ThePointersActivityCountsMovesAndFingersButNotTheKeysTouch) {
    // Only differences from this starting count are compared, so the test does not depend on where
    // the counter begins.
    const unsigned long before = events()->pointerActivity();
    EXPECT_TRUE(events()->beginKeyTouch(Vec2(640, 360)));
    events()->keyReleased(KeyCode::Select);
    EXPECT_EQ(events()->pointerActivity(), before);
    events()->pointerMoved();
    EXPECT_EQ(events()->pointerActivity(), before + 1);
    events()->touchBegan(3, Vec2(), 0, 0);
    events()->touchEnded(3, Vec2());
    // The mouse move added one, and the finger's down and up together added one more, so a press
    // counts once and not twice.
    EXPECT_EQ(events()->pointerActivity(), before + 2);
}

} // namespace
