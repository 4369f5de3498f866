#pragma once
// Single-finger touch dispatch for one node: a swallowing touch listener bound to the node
// (what is drawn on top hears first; the listener goes with the node) that forwards to up
// to three callbacks. The owner keeps the gesture on the heap.
#include <functional>
#include <memory>

#include "engine/base/Ref.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Touch.h"

namespace engine {
class Node;
}

namespace game {

class QxGesture {
public:
    using BeginCallback = std::function<bool(engine::Touch*)>;
    using TouchCallback = std::function<void(engine::Touch*)>;

    explicit QxGesture(engine::Node* node);
    ~QxGesture();
    QxGesture(const QxGesture&) = delete;
    QxGesture& operator=(const QxGesture&) = delete;

    // Whether the touch is claimed; with none set every first-finger touch is claimed.
    void setBeginCallback(BeginCallback cb);
    void setMovedCallback(TouchCallback cb);
    // Also hears cancelled touches, which end like a lifted finger.
    void setEndCallback(TouchCallback cb);

    engine::Node* getNode() const { return node_; }
    engine::TouchListener* getListener() const { return listener_; }

private:
    struct Callbacks {
        BeginCallback begin;
        TouchCallback moved;
        TouchCallback end;
    };
    engine::Node* node_;
    // Shared with the listener's closures, which may outlive the gesture inside the dispatcher.
    std::shared_ptr<Callbacks> callbacks_;
    engine::Ref<engine::TouchListener> listener_;
};

} // namespace game
