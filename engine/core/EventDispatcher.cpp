/*
 * Routes the host's touches and keys to registered listeners. A press is offered down a list
 * ranked by draw order, and each listener that accepts it stores the finger's id in its claimed_
 * list. Later moves and the end find their receivers through those claims, not by position. down_
 * holds a finger from press to end, so a move or end for an id that is not in it is dropped.
 * Callbacks may change the listener lists, so delivery loops run over snapshots that hold
 * references and check registered_ before calling.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

Ref<TouchListener> TouchListener::create() { return Ref<TouchListener>(new TouchListener()); }
Ref<KeyListener> KeyListener::create() { return Ref<KeyListener>(new KeyListener()); }

namespace {

// Draw order of every visible node of the running scene, as a visit would hand it out:
// children with z < 0, the node itself, then the other children.
void collectDrawOrder(const Node* node, std::unordered_map<const Node*, int>& order, int& next) {
    // Returning before the children leaves the whole subtree unranked, which listenersByPriority
    // reads as hidden.
    if (!node->isVisible()) return;
    const auto& children = node->getChildren();
    size_t i = 0;
    // Relies on children being ordered by z, as it stops at the first one that is not negative.
    // With leaf children at z -1, 0 and 2 under a root, the first gets rank 1, the root 2, the
    // others 3 and 4.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(children[i], order, next);
    // Ranks start at 1, which leaves 0 free for listeners without a drawn node.
    order[node] = ++next;
    for (; i < children.size(); ++i) collectDrawOrder(children[i], order, next);
}

std::unordered_map<const Node*, int> currentDrawOrder() {
    std::unordered_map<const Node*, int> order;
    int next = 0;
    if (Scene* s = Director::getInstance()->getRunningScene()) collectDrawOrder(s, order, next);
    return order;
}


} // namespace

// node is kept as a plain pointer, so its listeners have to be removed before it is destroyed.
// Adding a registered listener again does not rebind it to another node; remove it first.
void EventDispatcher::addTouchListener(TouchListener* listener, Node* node) {
    if (!listener) return;
    if (listener->registered_) {
        log("EventDispatcher: touch listener added twice; ignored");
        return;
    }
    listener->registered_ = true;
    listener->node_ = node;
    listener->claimed_.clear();
    touch_.emplace_back(listener);
}

void EventDispatcher::addKeyListener(KeyListener* listener, Node* node) {
    if (!listener) return;
    if (listener->registered_) {
        log("EventDispatcher: key listener added twice; ignored");
        return;
    }
    listener->registered_ = true;
    listener->node_ = node;
    keys_.emplace_back(listener);
}

void EventDispatcher::removeTouchListener(TouchListener* listener) {
    if (!listener || !listener->registered_) return;
    // The list may hold the last reference; this one keeps the listener alive through the erase.
    Ref<TouchListener> keep(listener);
    listener->registered_ = false;
    listener->claimed_.clear();
    std::erase(touch_, keep);
}

void EventDispatcher::removeKeyListener(KeyListener* listener) {
    if (!listener || !listener->registered_) return;
    Ref<KeyListener> keep(listener);
    listener->registered_ = false;
    std::erase(keys_, keep);
}

void EventDispatcher::removeListenersForNode(Node* node, bool recursive) {
    if (!node) return;
    // Holds the removed listeners until the function returns, so none is destroyed, along with
    // whatever its callbacks captured, in the middle of the erase.
    std::vector<Ref<TouchListener>> goneTouch;
    for (auto& l : touch_) {
        if (l->node_ == node) {
            l->registered_ = false;
            l->claimed_.clear();
            goneTouch.push_back(l);
        }
    }
    std::erase_if(touch_, [](const Ref<TouchListener>& l) { return !l->registered_; });
    std::vector<Ref<KeyListener>> goneKeys;
    for (auto& l : keys_) {
        if (l->node_ == node) {
            l->registered_ = false;
            goneKeys.push_back(l);
        }
    }
    std::erase_if(keys_, [](const Ref<KeyListener>& l) { return !l->registered_; });
    if (recursive) {
        // A copy with references, so the walk does not depend on the node's own child list staying
        // unchanged.
        std::vector<Ref<Node>> children = node->getChildren();
        for (auto& c : children) removeListenersForNode(c, true);
    }
}

// Returns plain pointers, good only while touch_ keeps its entries; callers wrap them in Ref
// before running callbacks. Ranks 3 and 7 plus an unbound listener come out as 7, 3, 0.
std::vector<TouchListener*> EventDispatcher::listenersByPriority() const {
    auto order = currentDrawOrder();
    std::vector<std::pair<int, TouchListener*>> ranked;
    for (const auto& l : touch_) {
        if (!l->registered_ || !l->enabled_) continue;
        if (!l->node_) {
            ranked.emplace_back(0, l.get()); // not bound to a node: hears after the scene
            continue;
        }
        if (!l->node_->isRunning()) continue;
        auto it = order.find(l->node_);
        if (it == order.end()) continue; // hidden, or not in the running scene
        ranked.emplace_back(it->second, l.get());
    }
    // On top first; listeners of one node keep the order they were added in.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TouchListener*> out;
    out.reserve(ranked.size());
    for (auto& r : ranked) out.push_back(r.second);
    return out;
}

std::vector<Ref<TouchListener>> EventDispatcher::claimersOf(int id) const {
    std::vector<Ref<TouchListener>> out;
    auto ordered = listenersByPriority();
    for (TouchListener* l : ordered)
        if (std::find(l->claimed_.begin(), l->claimed_.end(), id) != l->claimed_.end()) out.emplace_back(l);
    // A claimer that has since been hidden, disabled or taken off the scene still hears
    // the end of its touch, after the others.
    for (const auto& l : touch_) {
        if (std::find(l->claimed_.begin(), l->claimed_.end(), id) == l->claimed_.end()) continue;
        // Skips those the ranked pass already found, so a claimer is told once.
        if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    }
    return out;
}

void EventDispatcher::touchBegan(int id, Vec2 location, float force, float maxForce) {
    // The same finger down twice without an end: the first press is over.
    if (down_.count(id)) touchCancelled(id);
    // Id 0 serves both a real finger and the key's touch; keyTouch_ tells them apart. It has to be
    // read after the cancel above, which clears it: a real finger 0 landing during a key touch
    // then goes through the filter and is counted.
    const bool keyFinger = id == kKeyFinger && keyTouch_;
    if (!keyFinger && filter_) {
        auto filter = filter_; // it may replace itself
        // A taken finger never enters down_, so its moves and end are dropped at the lookup.
        if (filter(location)) return;
    }
    if (!keyFinger) ++pointerActivity_;
    Touch t;
    t.id = id;
    t.location = t.previousLocation = t.startLocation = location;
    t.force = force;
    t.maxForce = maxForce;
    // Recorded even with touch input off, so isTouchDown stays true to the finger; with no claims
    // made, its later moves find no receiver.
    down_[id] = t;
    if (!touchEnabled_) return;

    std::vector<Ref<TouchListener>> ordered;
    for (TouchListener* l : listenersByPriority()) ordered.emplace_back(l);
    for (auto& l : ordered) {
        // Earlier listeners may have removed, hidden or disabled this one.
        if (!l->registered_ || !l->enabled_) continue;
        if (l->node_ && !l->node_->isRunning()) continue;
        if (!l->onTouchBegan) continue;
        // Calls a copy, since the callback may replace or clear onTouchBegan while it runs.
        auto began = l->onTouchBegan;
        Touch copy = t;
        if (!began(&copy)) continue;
        // A listener that removed itself gets no claim, and its swallow setting does not stop the
        // ones below.
        if (!l->registered_) continue;
        l->claimed_.push_back(id);
        if (l->swallow_) break;
    }
}

void EventDispatcher::touchMoved(int id, Vec2 location, float force, float maxForce) {
    auto it = down_.find(id);
    if (it == down_.end()) return;
    Touch& t = it->second;
    // Tracked even while touch input is off, so the first move delivered afterwards spans one
    // step. Moving from 10 to 14 unheard and then to 15 reports 14 as the previous location.
    t.previousLocation = t.location;
    t.location = location;
    t.force = force;
    t.maxForce = maxForce;
    if (!touchEnabled_) return;
    // t points into down_, and a callback may end this touch and erase it.
    Touch copy = t;
    for (auto& l : claimersOf(id)) {
        if (!l->registered_ || !l->onTouchMoved) continue;
        auto moved = l->onTouchMoved;
        Touch each = copy;
        moved(&each);
    }
}

void EventDispatcher::finishTouch(int id, Vec2 location, bool cancelled) {
    auto it = down_.find(id);
    if (it == down_.end()) return;
    Touch t = it->second;
    if (id == kKeyFinger) keyTouch_ = false; // however it ended, the finger is free again
    // A cancel carries no location, so listeners see the last recorded one.
    if (!cancelled) {
        t.previousLocation = t.location;
        t.location = location;
    }
    // Erased before any callback, so isTouchDown is already false inside them and ending the same
    // id again does nothing.
    down_.erase(it);
    // Ends reach their claimers even with touch input switched off: a finger lifted during
    // a transition must not leave a button held down.
    auto claimers = claimersOf(id);
    // All claims go before the first callback, so a new press of this id made from one starts with
    // fresh claims.
    for (auto& l : claimers) std::erase(l->claimed_, id);
    for (auto& l : claimers) {
        if (!l->registered_) continue;
        auto fn = cancelled && l->onTouchCancelled ? l->onTouchCancelled : l->onTouchEnded;
        if (!fn) continue;
        Touch each = t;
        fn(&each);
    }
}

void EventDispatcher::touchEnded(int id, Vec2 location) { finishTouch(id, location, false); }

void EventDispatcher::touchCancelled(int id) {
    if (id != -1) {
        finishTouch(id, {}, true);
        return;
    }
    // finishTouch erases from down_, so the ids are collected first; one that a callback has
    // already ended is skipped there.
    std::vector<int> ids;
    for (const auto& [downId, t] : down_) ids.push_back(downId);
    for (int downId : ids) finishTouch(downId, {}, true);
}

void EventDispatcher::keyPressed(KeyCode key) { deliverKey(key, true); }

void EventDispatcher::keyReleased(KeyCode key) {
    if (key == KeyCode::Select && keyTouch_) {
        keyTouch_ = false;
        auto it = down_.find(kKeyFinger);
        if (it != down_.end()) touchEnded(kKeyFinger, it->second.location);
    }
    deliverKey(key, false);
}

bool EventDispatcher::beginKeyTouch(Vec2 location) {
    if (isTouchDown(kKeyFinger)) return false;
    // Set before touchBegan, which reads it to bypass the filter and the activity count.
    keyTouch_ = true;
    touchBegan(kKeyFinger, location, 0, 0);
    return true;
}

// Keys have no claims or swallowing: a press goes on to every eligible listener, topmost first.
void EventDispatcher::deliverKey(KeyCode key, bool pressed) {
    auto order = currentDrawOrder();
    std::vector<std::pair<int, Ref<KeyListener>>> ranked;
    for (const auto& l : keys_) {
        if (!l->registered_) continue;
        int rank = 0;
        if (l->node_) {
            if (!l->node_->isRunning()) continue;
            auto it = order.find(l->node_);
            // Unlike touches, a running but hidden node still hears keys, at rank 0 and so after
            // the drawn ones.
            rank = it == order.end() ? 0 : it->second;
        }
        ranked.emplace_back(rank, l);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [rank, l] : ranked) {
        auto fn = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (!l->registered_ || !fn) continue;
        if (l->node_ && !l->node_->isRunning()) continue;
        fn(key);
    }
}

bool EventDispatcher::isTouchDown(int id) const { return down_.count(id) != 0; }

void EventDispatcher::removeAll() {
    filter_ = nullptr;
    std::vector<Ref<TouchListener>> touch;
    // Swapping leaves the member list empty before any listener is released at the end of the
    // function. No end or cancel is delivered for fingers still down.
    touch.swap(touch_);
    for (auto& l : touch) {
        l->registered_ = false;
        l->claimed_.clear();
    }
    std::vector<Ref<KeyListener>> keys;
    keys.swap(keys_);
    for (auto& l : keys) l->registered_ = false;
    down_.clear();
    keyTouch_ = false;
    touchEnabled_ = true;
}

} // namespace engine
