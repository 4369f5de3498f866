#pragma once
// Touch and key delivery. One-by-one touch listeners are bound to a node and ordered by the
// scene graph: what is drawn on top hears first. A listener that returns true from
// onTouchBegan claims the touch; if it swallows, listeners below never hear of it. Moves
// and the end go only to the listeners that claimed. A cancel reaches a listener as its
// onTouchCancelled, which by default is its onTouchEnded. Listeners of nodes that are not
// in the running scene (or are invisible up the tree) hear nothing. One global switch turns
// touch input off and on.
#include <functional>
#include <map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Touch.h"

namespace engine {

class Node;

class TouchListener : public RefCounted {
public:
    static Ref<TouchListener> create();
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled; // empty: onTouchEnded is called
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }

private:
    friend class EventDispatcher;
    TouchListener() = default;
    bool swallow_ = false;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    std::vector<int> claimed_; // touch ids this listener claimed
};

class KeyListener : public RefCounted {
public:
    static Ref<KeyListener> create();
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
    Node* getNode() const { return node_; }

private:
    friend class EventDispatcher;
    KeyListener() = default;
    bool registered_ = false;
    Node* node_ = nullptr;
};

class EventDispatcher {
public:
    void addTouchListener(TouchListener* listener, Node* node);
    void addKeyListener(KeyListener* listener, Node* node);
    void removeTouchListener(TouchListener* listener);
    void removeKeyListener(KeyListener* listener);
    void removeListenersForNode(Node* node, bool recursive);
    size_t touchListenerCount() const { return touch_.size(); }

    // The global switch. While it is off no touch begins or moves for any listener, and a
    // finger that goes down is nobody's even when the switch comes back on. A finger that was
    // claimed before it went off still delivers its end (or cancel), so a button pressed just
    // before a transition is released when the player lifts the finger.
    void setTouchEnabled(bool e) { touchEnabled_ = e; }
    bool isTouchEnabled() const { return touchEnabled_; }

    // A finger or the mouse going down is offered here first (a key's stand-in touch is not):
    // true takes it, and neither it nor its moves and end reach any listener or count as
    // the pointer's activity. One-switch play makes a touch anywhere press the framed control.
    using TouchFilter = std::function<bool(Vec2 location)>;
    void setTouchFilter(TouchFilter filter) { filter_ = std::move(filter); }

    // Called by the host with locations in points (y up).
    void touchBegan(int id, Vec2 location, float force, float maxForce);
    void touchMoved(int id, Vec2 location, float force, float maxForce);
    void touchEnded(int id, Vec2 location);
    void touchCancelled(int id);     // every finger down is cancelled when id is -1
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);
    bool isTouchDown(int id) const;
    // The pointer was used: a mouse moved over the picture, or a finger or the mouse went
    // down (a key's stand-in touch does not count). pointerActivity() counts these, so that
    // a highlight drawn for the keys can go as soon as the player reaches for the mouse.
    void pointerMoved() { ++pointerActivity_; }
    unsigned long pointerActivity() const { return pointerActivity_; }
    // Tells dispatchers apart: each one made gets a number of its own.
    unsigned long serial() const { return serial_; }

    // A key that stands in for the finger: a touch of finger 0 at location that lasts until
    // Select is released (the release ends it before any listener hears the key). Nothing
    // happens while finger 0 is already down; false then.
    bool beginKeyTouch(Vec2 location);
    bool isKeyTouchDown() const { return keyTouch_ && isTouchDown(kKeyFinger); }
    static constexpr int kKeyFinger = 0;

    void removeAll();

private:
    std::vector<TouchListener*> listenersByPriority() const;
    std::vector<Ref<TouchListener>> claimersOf(int id) const;
    void finishTouch(int id, Vec2 location, bool cancelled);
    void deliverKey(KeyCode key, bool pressed);
    std::vector<Ref<TouchListener>> touch_;
    std::vector<Ref<KeyListener>> keys_;
    std::map<int, Touch> down_;
    bool touchEnabled_ = true;
    bool keyTouch_ = false; // finger 0 is the key's
    unsigned long pointerActivity_ = 0;
    TouchFilter filter_;
    unsigned long serial_ = nextSerial();
    static unsigned long nextSerial() {
        static unsigned long count = 0;
        return ++count;
    }
};

} // namespace engine
