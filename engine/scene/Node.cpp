/*
 * Keeps the scene tree and carries each frame down it. Adding, removing and reordering keep a
 * child list sorted by z and arrival, which visit() walks to draw back to front, handing each
 * child its parent's world matrix. Setters only mark matrices stale; they are rebuilt when next
 * read or visited. Entering and leaving the running scene spread from parent to child, resuming or
 * pausing the actions and schedules that the Director's managers hold under the node's pointer.
 * Game call-backs may change the tree during these walks, so the loops work on held references or
 * copies.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/Math.h"
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
// One counter for the whole process: arrival order breaks ties between equal z.
unsigned gArrival = 0;

// The arrivals come in as arguments because orderOfArrival_ is private: the lambdas inside Node's
// methods can read it, this free function cannot.
bool drawsBefore(const Ref<Node>& a, const Ref<Node>& b, unsigned arrivalA, unsigned arrivalB) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    return arrivalA < arrivalB;
}
} // namespace

Node::Node() = default;

Ref<Node> Node::create() { return initOrNull(new Node()); }

Node::~Node() {
    // A child held elsewhere outlives its parent, so its back pointer must be cleared.
    for (auto& c : children_) c->parent_ = nullptr;
    // Nothing may keep a pointer to a node that is gone.
    if (Director* d = Director::existingInstance()) {
        d->getActionManager()->removeAllActionsFromTarget(this);
        d->getScheduler()->unscheduleAllForTarget(this);
        d->getEventDispatcher()->removeListenersForNode(this, false);
    }
}

// ---- hierarchy ----

void Node::addChild(Node* child) {
    if (child) addChild(child, child->localZ_, child->tag_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->tag_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("Node::addChild: null child ignored");
        return;
    }
    if (child->parent_) {
        log("Node::addChild: " + child->getClassName() + " already has a parent; ignored");
        return;
    }
    // The walk starts at this node, so adding a node to itself is refused too. A cycle would make
    // the walks up parent_ endless.
    for (const Node* p = this; p; p = p->parent_) {
        if (p == child) {
            log("Node::addChild: a node cannot be its own descendant; ignored");
            return;
        }
    }
    Ref<Node> keep(child);
    child->localZ_ = localZOrder;
    child->tag_ = tag;
    // Must be set before the search below. The newest number sorts after every equal z, so with
    // children at z 0, 0, 1 a new child at z 0 goes in at index 2.
    child->orderOfArrival_ = ++gArrival;
    auto at = std::upper_bound(children_.begin(), children_.end(), keep, [](const Ref<Node>& a, const Ref<Node>& b) {
        return drawsBefore(a, b, a->orderOfArrival_, b->orderOfArrival_);
    });
    children_.insert(at, keep);
    child->parent_ = this;
    child->worldDirty_ = true;
    // Comes last, so that onEnter() finds the child already listed and linked to its parent.
    if (running_) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // The list may hold the last reference; this one keeps the child alive through the call-backs
    // and the erase.
    Ref<Node> keep(child);
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // onExit or cleanup may already have moved it (a call-back of the game).
    if (child->parent_ != this) return;
    child->parent_ = nullptr;
    auto it = std::find(children_.begin(), children_.end(), keep);
    if (it != children_.end()) children_.erase(it);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    std::vector<Ref<Node>> old;
    // Emptying the list first means a child added by a call-back during the loop lands in the new
    // list and stays. The old children still see this node as their parent until their own
    // call-backs are done.
    old.swap(children_);
    for (auto& c : old) {
        if (c->running_) c->onExit();
        if (cleanup) c->cleanup();
        c->parent_ = nullptr;
    }
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // Looks at direct children only and returns the first match in draw order. Since tags start at
    // -1, asking for -1 finds the first untagged child.
    for (const auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    child->localZ_ = localZOrder;
    // A reordered child goes behind its new equals' arrivals, as if added again.
    child->orderOfArrival_ = ++gArrival;
    childrenNeedSort_ = true;
    // Sorted at once, so the list is in order again on return; visit() relies on that to split it
    // at z 0.
    sortChildrenIfNeeded();
}

void Node::setLocalZOrder(int z) {
    // Setting the same z again keeps the node's place among its equals.
    if (z == localZ_) return;
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        // Without a parent there is nothing to sort; the one-argument addChild() uses the stored
        // value later.
        localZ_ = z;
    }
}

void Node::sortChildrenIfNeeded() {
    if (!childrenNeedSort_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const Ref<Node>& a, const Ref<Node>& b) {
        return drawsBefore(a, b, a->orderOfArrival_, b->orderOfArrival_);
    });
    childrenNeedSort_ = false;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // The topmost ancestor counts only if it is a Scene, so a detached subtree gives null and a
    // scene gives itself.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ---- geometry ----

void Node::markTransformDirty() {
    // Two flags are needed because getNodeToParentTransform() clears the first whenever someone
    // reads the matrix between frames. The second stays set until visit() has rebuilt the world
    // matrix, so the move is not missed.
    transformDirty_ = true;
    worldDirty_ = true;
}

void Node::setPosition(const Vec2& p) {
    if (p == position_) return;
    position_ = p;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& a) {
    if (a == anchor_) return;
    anchor_ = a;
    markTransformDirty();
}

void Node::setContentSize(const Size& s) {
    if (s == contentSize_) return;
    // The anchor is a fraction of the size, so a resize shifts the matrix offset as well.
    contentSize_ = s;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == ignoreAnchor_) return;
    ignoreAnchor_ = ignore;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    markTransformDirty();
}

void Node::setScale(float s) { setScale(s, s); }

void Node::setScale(float sx, float sy) {
    // Goes through the virtual per-axis setters, so a subclass overriding those sees uniform
    // scaling too.
    setScaleX(sx);
    setScaleY(sy);
}

void Node::setScaleX(float sx) {
    if (sx == scaleX_) return;
    scaleX_ = sx;
    markTransformDirty();
}

void Node::setScaleY(float sy) {
    if (sy == scaleY_) return;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setVisible(bool v) {
    // A hidden subtree is not visited, so its world transform may be stale when it shows again.
    if (v && !visible_) worldDirty_ = true;
    visible_ = v;
}

Rect Node::getBoundingBox() const {
    // Covers this node's own content box; children reaching outside it are not counted.
    return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

const AffineTransform& Node::getNodeToParentTransform() const {
    if (!transformDirty_) return transform_;
    float c = 1, s = 0;
    if (rotation_ != 0) {
        float rad = degToRad(rotation_);
        math::sinCos(rad, s, c);
    }
    // Clockwise with y up: (0, 1) turned by 90 degrees lands on (1, 0).
    AffineTransform t;
    // A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty. Scale is applied before
    // rotation, so it stretches along the node's own axes.
    t.a = c * scaleX_;
    t.b = -s * scaleX_;
    t.c = s * scaleY_;
    t.d = c * scaleY_;
    Vec2 anchor = getAnchorPointInPoints();
    Vec2 pos = position_;
    // Layers keep their origin at the position yet still turn and scale about their anchor.
    if (ignoreAnchor_) pos += anchor;
    // Chosen so that the anchor lands on pos. With size 100x50, anchor (0.5, 0.5), scale 2 and
    // position (200, 100), the anchor is (50, 25) and the offset (100, 50), so (50, 25) maps to
    // (200, 100). When the anchor is ignored, pos is (250, 125) and the offset (150, 75).
    t.tx = pos.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = pos.y - (t.b * anchor.x + t.d * anchor.y);
    transform_ = t;
    transformDirty_ = false;
    return transform_;
}

AffineTransform Node::getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Multiplies local matrices up to the root rather than using the cache of visit(), so the
    // result is current even before the first visit or while hidden.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Moves the origin to the anchor: in a 100x50 node anchored at its middle, node point (50, 25)
    // becomes (0, 0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// ---- lifecycle ----

void Node::onEnter() {
    // Set before anything else, so that a child added by a call-back below is entered by
    // addChild() itself; the running_ test in the loop then keeps it from entering twice.
    running_ = true;
    Director* d = Director::getInstance();
    d->getScheduler()->resumeTarget(this);
    d->getActionManager()->resumeTarget(this);
    // The copy holds references, so call-backs may add or remove children freely; the parent test
    // skips those that have left.
    std::vector<Ref<Node>> copy = children_;
    for (auto& c : copy)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    // Cleared first, so children added while leaving are not entered. Actions and schedules are
    // only paused here, which lets a later onEnter() resume them; cleanup() is what drops them.
    running_ = false;
    Director* d = Director::getInstance();
    d->getScheduler()->pauseTarget(this);
    d->getActionManager()->pauseTarget(this);
    std::vector<Ref<Node>> copy = children_;
    for (auto& c : copy)
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    Director::getInstance()->getEventDispatcher()->removeListenersForNode(this, false);
    std::vector<Ref<Node>> copy = children_;
    for (auto& c : copy) c->cleanup();
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // Added paused while the node is outside the running scene; onEnter() then resumes it, so no
    // time is lost before the node shows.
    Director::getInstance()->getActionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { Director::getInstance()->getActionManager()->removeAction(action); }

void Node::stopActionByTag(int tag) { Director::getInstance()->getActionManager()->removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) {
    Director::getInstance()->getActionManager()->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}

int Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

int Node::getNumberOfRunningActionsByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsByTag(this, tag);
}

// ---- scheduling ----

void Node::scheduleUpdate() { Director::getInstance()->getScheduler()->scheduleUpdate(this); }

void Node::unscheduleUpdate() { Director::getInstance()->getScheduler()->unscheduleUpdate(this); }

bool Node::isUpdateScheduled() const { return Director::getInstance()->getScheduler()->isUpdateScheduled(this); }

void Node::schedule(const ScheduleCallback& cb, const std::string& key) { schedule(cb, 0, -1, 0, key); }

void Node::schedule(const ScheduleCallback& cb, float interval, const std::string& key) {
    schedule(cb, interval, -1, 0, key);
}

void Node::schedule(const ScheduleCallback& cb, float interval, int repeat, float delay, const std::string& key) {
    // Starts paused under the same rule as runAction().
    Director::getInstance()->getScheduler()->schedule(cb, this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(const ScheduleCallback& cb, float delay, const std::string& key) {
    // A repeat of 0 means no calls after the first, so the call-back fires once after the delay.
    schedule(cb, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { Director::getInstance()->getScheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() { Director::getInstance()->getScheduler()->unscheduleAllForTarget(this); }

// ---- drawing ----

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) {
    if (!visible_) return;
    // Any one reason is enough. Comparing the parent matrix catches a different one passed in
    // without parentDirty, and the result goes down to the children, whose matrices build on this
    // one. It must be worked out before the next step, which clears transformDirty_.
    bool dirty = parentDirty || worldDirty_ || transformDirty_ || !(parentToWorld == lastParentToWorld_);
    if (dirty) {
        worldTransform_ = parentToWorld.concat(getNodeToParentTransform());
        lastParentToWorld_ = parentToWorld;
        worldDirty_ = false;
    }
    // Index loop with a held Ref: a draw that changes the tree cannot leave us on a dead child.
    size_t i = 0;
    // Stops at the first child with z 0 or more, and i carries on into the second loop. With z -2,
    // -1, 0, 3, two children are visited, then this node draws, then the other two follow.
    for (; i < children_.size(); ++i) {
        if (children_[i]->localZ_ >= 0) break;
        Ref<Node> c = children_[i];
        c->visit(renderer, worldTransform_, dirty);
    }
    // Taken between the two loops, so the number reflects this node's place above its negative-z
    // children and below the rest.
    drawOrder_ = renderer.nextDrawOrder();
    draw(renderer, worldTransform_);
    for (; i < children_.size(); ++i) {
        Ref<Node> c = children_[i];
        c->visit(renderer, worldTransform_, dirty);
    }
}

} // namespace engine
