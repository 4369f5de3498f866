#include "engine/actions/ActionInstant.h"

#include "engine/scene/Node.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    update(1);
}

void ActionInstant::update(float t) {
    (void)t;
    // Once per run, however often a container asks.
    if (done_) return;
    done_ = true;
    execute();
}

Ref<CallFunc> CallFunc::create(std::function<void()> fn) {
    Ref<CallFunc> a(new CallFunc());
    a->fn_ = std::move(fn);
    return a;
}

Ref<Action> CallFunc::clone() const { return create(fn_); }

void CallFunc::execute() {
    // A call-back may stop or replace this very action; run a copy.
    std::function<void()> fn = fn_;
    if (fn) fn();
}

Ref<Show> Show::create() { return Ref<Show>(new Show()); }
Ref<Action> Show::clone() const { return create(); }
void Show::execute() {
    if (target_) target_->setVisible(true);
}

Ref<Hide> Hide::create() { return Ref<Hide>(new Hide()); }
Ref<Action> Hide::clone() const { return create(); }
void Hide::execute() {
    if (target_) target_->setVisible(false);
}

Ref<RemoveSelf> RemoveSelf::create(bool cleanup) {
    Ref<RemoveSelf> a(new RemoveSelf());
    a->cleanup_ = cleanup;
    return a;
}
Ref<Action> RemoveSelf::clone() const { return create(cleanup_); }
void RemoveSelf::execute() {
    // The action manager holds the node while this runs, so removing it here is safe.
    if (Node* t = target_) t->removeFromParent(cleanup_);
}

Ref<Place> Place::create(const Vec2& p) {
    Ref<Place> a(new Place());
    a->pos_ = p;
    return a;
}
Ref<Action> Place::clone() const { return create(pos_); }
void Place::execute() {
    if (target_) target_->setPosition(pos_);
}

} // namespace engine
