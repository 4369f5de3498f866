/*
 * Passes a node's touches to replaceable handlers. The listener's closures hold only a weak
 * reference to the handler set, so each event first checks that the gesture still exists. A
 * handler is copied before it is called, which lets it replace itself while it runs.
 */
#include "game/gameplay/QxGesture.h"

#include "engine/core/Director.h"

namespace game {

QxGesture::QxGesture(engine::Node* node) : node_(node), callbacks_(std::make_shared<Callbacks>()) {
    listener_ = engine::TouchListener::create();
    listener_->setSwallowTouches(true);
    std::weak_ptr<Callbacks> weak = callbacks_;
    listener_->onTouchBegan = [weak](engine::Touch* touch) {
        // A second finger while another is down is not ours.
        if (touch->getID() != 0) return false;
        auto cbs = weak.lock();
        if (!cbs) return false;
        auto begin = cbs->begin; // the handler may replace itself
        return begin ? begin(touch) : true;
    };
    listener_->onTouchMoved = [weak](engine::Touch* touch) {
        auto cbs = weak.lock();
        if (!cbs || !cbs->moved) return;
        auto moved = cbs->moved;
        moved(touch);
    };
    listener_->onTouchEnded = [weak](engine::Touch* touch) {
        auto cbs = weak.lock();
        if (!cbs || !cbs->end) return;
        auto end = cbs->end;
        end(touch);
    };
    // Both closures read the handler at call time, so a cancelled touch also runs an end handler
    // set later.
    listener_->onTouchCancelled = listener_->onTouchEnded;
    if (node) engine::Director::getInstance()->getEventDispatcher()->addTouchListener(listener_, node);
}

QxGesture::~QxGesture() {
    // The gesture holds the only lasting strong reference, so from here lock() fails and a late
    // event reaches no handler.
    callbacks_.reset();
    listener_->setEnabled(false);
    engine::Director::getInstance()->getEventDispatcher()->removeTouchListener(listener_);
}

void QxGesture::setBeginCallback(BeginCallback cb) { callbacks_->begin = std::move(cb); }
void QxGesture::setMovedCallback(TouchCallback cb) { callbacks_->moved = std::move(cb); }
void QxGesture::setEndCallback(TouchCallback cb) { callbacks_->end = std::move(cb); }

} // namespace game
