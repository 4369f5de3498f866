// The scene graph: child order, transforms and bounding boxes, enter/exit and clean-up.
#include <gtest/gtest.h>

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Checks the scene graph through real nodes under a running Director, with no window and with
// frames stepped by hand. The NodeTest fixture starts each of its tests with a new Director, a
// 1280 × 720 frame and an empty running scene, so a node added to that scene enters at once, while
// one kept outside it does not. Geometry is compared through the two expectNear helpers, which
// allow for float rounding; drawing is checked by calling visitScene and then reading what the
// nodes recorded.
void expectNear(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

void expectNear(const Rect& got, const Rect& want, const std::string& what) {
    expectNear(got.origin, want.origin, what + " origin");
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3) << what;
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3) << what;
}

// Counts its own enter and exit calls.
class Probe : public Node {
public:
    static Ref<Probe> create() { return initOrNull(new Probe()); }
    void onEnter() override {
        Node::onEnter();
        ++enters;
    }
    void onExit() override {
        Node::onExit();
        ++exits;
    }
    int enters = 0, exits = 0;
};

// The scene member is released only when the fixture is destroyed, which comes after TearDown. The
// scene and the nodes still in it therefore outlive the Director they ran under.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::resetInstance();
        Director::getInstance()->setFrameSize(Size(1280, 720));
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { Director::resetInstance(); }
    // Tests count on one step being a sixtieth of a second: ten steps carry a one-second move of
    // 60 points by 10.
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(false);
    }
    Ref<Scene> scene;
};

TEST_F(NodeTest, ChildrenSortByZThenArrival) {
    auto parent = Node::create();
    std::vector<Ref<Node>> kids;
    const int zs[] = {2, -1, 0, 2, -1, 0};
    for (int i = 0; i < 6; ++i) {
        kids.push_back(Node::create());
        kids.back()->setTag(i);
        parent->addChild(kids.back(), zs[i]);
    }
    auto tags = [&] {
        std::vector<int> t;
        for (auto& c : parent->getChildren()) t.push_back(c->getTag());
        return t;
    };
    // The z values sort to -1, -1, 0, 0, 2, 2, and equal ones keep their order of arrival: nodes 1
    // and 4, then 2 and 5, then 0 and 3.
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 2, 5, 0, 3}));
    // A reordered child goes after the others of its new z.
    kids[0]->setLocalZOrder(0);
    // Node 0 left z 2 for the end of z 0, behind 2 and 5. Node 3, alone at z 2 now, still follows
    // it, so the list reads the same as before.
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 2, 5, 0, 3}));
    kids[2]->setLocalZOrder(0); // the same z again keeps its place
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 2, 5, 0, 3}));
    // Unlike setLocalZOrder, reorderChild moves the node behind its equals even when the z does
    // not change.
    parent->reorderChild(kids[2], 0);
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 5, 0, 2, 3}));
    EXPECT_EQ(parent->getChildByTag(3), kids[3].get());
    parent->removeChildByTag(3);
    EXPECT_EQ(parent->getChildByTag(3), nullptr);
}

TEST_F(NodeTest, AddingANodeThatHasAParentIsIgnored) {
    auto a = Node::create(), b = Node::create(), child = Node::create();
    a->addChild(child);
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a.get());
    EXPECT_EQ(b->getChildrenCount(), 0u);
    // Node a has no parent, so the rule that refuses nodes with a parent would let it through. It
    // must be refused because it is an ancestor of child.
    child->addChild(a); // a cycle
    EXPECT_EQ(child->getChildrenCount(), 0u);
    a->addChild(nullptr);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST_F(NodeTest, TransformsAndBoundingBoxes) {
    struct Case {
        const char* name;
        Vec2 pos, anchor;
        Size size;
        float rotation, sx, sy;
        Rect box;
    };
    // The box is the upright outline of the turned and scaled rectangle, in the parent's space.
    // Scaled about the anchor, a 4 × 2 node becomes 8 × 6 and starts at (10 - 4, 20 - 3) = (6,
    // 17). Turned a quarter clockwise about its corner, (4, 0) goes to (0, -4) and (0, 2) to (2,
    // 0), which gives {0, -4, 2, 4}. A flip still gives a positive width.
    const Case cases[] = {
        {"plain", {10, 20}, {0, 0}, {4, 2}, 0, 1, 1, {10, 20, 4, 2}},
        {"centred", {10, 20}, {0.5f, 0.5f}, {4, 2}, 0, 1, 1, {8, 19, 4, 2}},
        {"scaled about the anchor", {10, 20}, {0.5f, 0.5f}, {4, 2}, 0, 2, 3, {6, 17, 8, 6}},
        {"turned a quarter", {0, 0}, {0, 0}, {4, 2}, 90, 1, 1, {0, -4, 2, 4}},
        {"turned about its centre", {10, 10}, {0.5f, 0.5f}, {4, 2}, 90, 1, 1, {9, 8, 2, 4}},
        {"flipped", {0, 0}, {0, 0}, {4, 2}, 0, -1, 1, {-4, 0, 4, 2}},
    };
    for (const Case& c : cases) {
        auto n = Node::create();
        n->setPosition(c.pos);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setRotation(c.rotation);
        n->setScale(c.sx, c.sy);
        expectNear(n->getBoundingBox(), c.box, c.name);
    }
}

TEST_F(NodeTest, RotationIsClockwiseWithYUp) {
    auto n = Node::create();
    n->setRotation(90);
    expectNear(n->getNodeToParentTransform().apply(Vec2(0, 1)), Vec2(1, 0), "(0,1) by 90");
    n->setRotation(-90);
    expectNear(n->getNodeToParentTransform().apply(Vec2(0, 1)), Vec2(-1, 0), "(0,1) by -90");
}

TEST_F(NodeTest, WorldSpaceThroughTheParentChain) {
    auto outer = Node::create(), inner = Node::create();
    scene->addChild(outer);
    outer->addChild(inner);
    outer->setPosition(100, 50);
    outer->setRotation(90);
    outer->setScale(2);
    inner->setPosition(10, 0);
    inner->setContentSize(Size(4, 4));
    inner->setAnchorPoint(Vec2(0.5f, 0.5f));
    // inner's anchor sits at (10, 0) in outer: scaled to (20, 0), turned to (0, -20).
    expectNear(inner->convertToWorldSpaceAR(Vec2::ZERO), Vec2(100, 30), "anchor in world");
    // The AR calls measure from the anchor, the others from the lower left corner. The anchor of
    // this 4 × 4 node is its point (2, 2), so both calls must name the same place.
    expectNear(inner->convertToWorldSpace(Vec2(2, 2)), Vec2(100, 30), "centre in world");
    Vec2 w(123, -45);
    expectNear(inner->convertToWorldSpace(inner->convertToNodeSpace(w)), w, "round trip");
    expectNear(inner->convertToNodeSpaceAR(Vec2(100, 30)), Vec2::ZERO, "back to the anchor");
    // The cached transform follows later changes.
    outer->setRotation(0);
    expectNear(inner->convertToWorldSpaceAR(Vec2::ZERO), Vec2(120, 50), "after turning back");
}

TEST_F(NodeTest, LayersSpanTheScreenAndTurnAboutTheirCentre) {
    auto layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(1280, 720));
    expectNear(layer->getBoundingBox(), Rect(0, 0, 1280, 720), "at rest");
    layer->setScale(0.5f);
    // The centre stays at (640, 360), so the halved layer starts at (640 - 320, 360 - 180).
    expectNear(layer->getBoundingBox(), Rect(320, 180, 640, 360), "half size, same centre");
    layer->setScale(1);
    layer->setRotation(180);
    expectNear(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(1280, 720), "origin turned about the centre");
    EXPECT_EQ(scene->getContentSize(), Size(1280, 720));
}

TEST_F(NodeTest, VisitDrawsNegativeZFirstAndSkipsHidden) {
    auto parent = Node::create(), below = Node::create(), above = Node::create(), hidden = Node::create(),
         underHidden = Node::create();
    scene->addChild(parent);
    parent->addChild(above, 1);
    parent->addChild(below, -1);
    parent->addChild(hidden, 2);
    hidden->addChild(underHidden);
    hidden->setVisible(false);
    Director::getInstance()->visitScene();
    EXPECT_LT(below->getDrawOrder(), parent->getDrawOrder());
    EXPECT_LT(parent->getDrawOrder(), above->getDrawOrder());
    EXPECT_EQ(underHidden->getDrawOrder(), 0);
}

TEST_F(NodeTest, VisitFollowsMovesAfterCaching) {
    class Drawn : public Node {
    public:
        static Ref<Drawn> create() { return initOrNull(new Drawn()); }
        void draw(Renderer&, const AffineTransform& nodeToWorld) override { world = nodeToWorld.apply(Vec2::ZERO); }
        // Where the node's origin landed at the last draw. The starting value matches no expected
        // position, so a leaf that was never drawn fails the first check.
        Vec2 world{-1, -1};
    };
    auto parent = Node::create();
    auto leaf = Drawn::create();
    scene->addChild(parent);
    parent->addChild(leaf);
    leaf->setPosition(1, 1);
    Director::getInstance()->visitScene();
    expectNear(leaf->world, Vec2(1, 1), "first visit");
    parent->setPosition(10, 0);
    Director::getInstance()->visitScene();
    expectNear(leaf->world, Vec2(11, 1), "parent moved");
    // Hidden while its parent moves, then shown: no stale transform.
    leaf->setVisible(false);
    Director::getInstance()->visitScene();
    parent->setPosition(20, 0);
    Director::getInstance()->visitScene();
    // The second visit with the leaf still hidden matters: a sign of the parent's move that lasted
    // for one visit is gone by now, and the leaf must still find its new place when it is shown.
    Director::getInstance()->visitScene();
    leaf->setVisible(true);
    Director::getInstance()->visitScene();
    expectNear(leaf->world, Vec2(21, 1), "shown again");
    // Moved to another parent between visits.
    auto other = Node::create();
    other->setPosition(0, 50);
    scene->addChild(other);
    leaf->removeFromParent(false);
    other->addChild(leaf);
    Director::getInstance()->visitScene();
    expectNear(leaf->world, Vec2(1, 51), "new parent");
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree) {
    auto a = Probe::create(), b = Probe::create();
    a->addChild(b);
    EXPECT_EQ(b->enters, 0);
    scene->addChild(a);
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(b->enters, 1);
    a->removeFromParent();
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(NodeTest, RemovalWithoutCleanupPausesAndWithCleanupStops) {
    auto n = Node::create();
    scene->addChild(n);
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, "tick");
    n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    frames(10);
    n->removeFromParent(false);
    frames(10);
    // The ten frames spent outside the scene count for neither the schedule nor the action. Both
    // stay attached and go on from where they stopped, reaching 20 after ten more frames inside.
    EXPECT_EQ(ticks, 10);
    EXPECT_NEAR(n->getPositionX(), 10, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
    scene->addChild(n);
    frames(10);
    EXPECT_EQ(ticks, 20);
    EXPECT_NEAR(n->getPositionX(), 20, 1e-3);
    n->removeFromParent(true);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(n->isScheduled("tick"));
}

TEST_F(NodeTest, RemoveAllChildrenCleansEveryChild) {
    auto parent = Node::create();
    scene->addChild(parent);
    std::vector<Ref<Node>> kids;
    for (int i = 0; i < 3; ++i) {
        kids.push_back(Node::create());
        parent->addChild(kids.back());
        kids.back()->runAction(MoveBy::create(1, Vec2(1, 1)));
    }
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    for (auto& k : kids) {
        EXPECT_EQ(k->getParent(), nullptr);
        EXPECT_FALSE(k->isRunning());
        EXPECT_EQ(k->getNumberOfRunningActions(), 0);
    }
}

TEST_F(NodeTest, AChildThatRemovesASiblingOnExitIsSafe) {
    class Remover : public Node {
    public:
        static Ref<Remover> create() { return initOrNull(new Remover()); }
        void onExit() override {
            Node::onExit();
            if (sibling) sibling->removeFromParent();
        }
        Node* sibling = nullptr;
    };
    auto parent = Node::create();
    scene->addChild(parent);
    auto r = Remover::create();
    parent->addChild(r);
    auto s = Node::create();
    parent->addChild(s);
    r->sibling = s.get();
    // With the test's reference dropped, the parent's list is what keeps the sibling alive.
    // Remover then takes it out of that list while the parent is still passing the exit on to its
    // children.
    s = nullptr;
    scene->removeChild(parent);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(NodeTest, ANodeGoneTakesItsActionsAndSchedulesWithIt) {
    auto* director = Director::getInstance();
    {
        auto n = Node::create();
        scene->addChild(n);
        n->runAction(MoveBy::create(1, Vec2(1, 1)));
        n->schedule([](float) {}, 0.5f, "half");
        n->scheduleUpdate();
        EXPECT_EQ(director->getActionManager()->totalActionCount(), 1);
        n->removeFromParent(false); // no clean-up: only the destructor is left to do it
    }
    EXPECT_EQ(director->getActionManager()->totalActionCount(), 0);
    // Sixty frames make one second, twice the interval of the "half" schedule, and the per-frame
    // update would have come due in each of them.
    frames(60); // nothing dangles
}

TEST_F(NodeTest, GetSceneFindsTheRoot) {
    auto a = Node::create(), b = Node::create();
    a->addChild(b);
    EXPECT_EQ(b->getScene(), nullptr);
    scene->addChild(a);
    EXPECT_EQ(b->getScene(), scene.get());
}

TEST(BaseTypes, RectUnionAndTransformInverse) {
    Rect u = Rect(0, 0, 2, 2).unionWithRect(Rect(5, -1, 1, 1));
    EXPECT_EQ(u, Rect(0, -1, 6, 3));
    // A zero rectangle counts as nothing, not as a point at the origin, which would have stretched
    // the union to (0, 0, 4, 4).
    EXPECT_EQ(Rect::ZERO.unionWithRect(Rect(3, 3, 1, 1)), Rect(3, 3, 1, 1));
    AffineTransform t{0, -2, 2, 0, 5, 7}; // turned and scaled
    Vec2 p(3, -4);
    Vec2 back = t.inverted().apply(t.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-5);
    EXPECT_NEAR(back.y, p.y, 1e-5);
    // In a.concat(b), b is applied first and a to its result, so the translation is added after
    // the turn and is not turned itself.
    AffineTransform m = AffineTransform::translation(1, 2).concat(t);
    EXPECT_EQ(m.apply(p), t.apply(p) + Vec2(1, 2));
}

} // namespace
