/*
 * Runs actions that last a time, alone or nested in containers. A step goes through advance(),
 * which counts the time and calls progress(): a plain action turns the time into a 0..1 fraction
 * for update(), while a container hands the time to its children and returns what they did not
 * use. Containers can also be driven by update() alone, with a fraction of their whole length.
 * startWithTarget() has to come first, because it records the node state that update() blends
 * from. A target_ found null after a child has run means the action was stopped from inside that
 * call, so the container returns at once.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {
// Drops null entries, so the containers can use their children without checking each one.
std::vector<Ref<FiniteTimeAction>> withoutNulls(const std::vector<Ref<FiniteTimeAction>>& in) {
    std::vector<Ref<FiniteTimeAction>> out;
    out.reserve(in.size());
    for (const auto& a : in)
        if (a) out.push_back(a);
    return out;
}

// Children carry running state such as elapsed time and target, so a cloned container needs
// children of its own.
std::vector<Ref<FiniteTimeAction>> cloneAll(const std::vector<Ref<FiniteTimeAction>>& in) {
    std::vector<Ref<FiniteTimeAction>> out;
    out.reserve(in.size());
    for (const auto& a : in) out.push_back(refCast<FiniteTimeAction>(a->clone()));
    return out;
}

} // namespace

// ---- ActionInterval ----

bool ActionInterval::initWithDuration(double d) {
    // A negative duration, or NaN, which fails the comparison, becomes 0.
    duration_ = d > 0 ? d : 0;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Going back to 0 lets the same object run again, which the repeats depend on.
    elapsed_ = 0;
}

// The tolerance absorbs rounding from many small steps. An action of no length counts as done even
// before its first step.
bool ActionInterval::isDone() const { return elapsed_ >= duration_ - kTimeEpsilon; }

void ActionInterval::step(float dt) { advance(dt); }

double ActionInterval::advance(double dt) {
    // The time is counted first because progress() reads elapsed_. With a duration of 1 and 0.9
    // elapsed, a step of 0.3 makes 1.2 and leaves 0.2 for whatever comes next.
    elapsed_ += dt;
    double left = progress(dt);
    return isDone() ? left : 0;
}

double ActionInterval::progress(double dt) {
    (void)dt;
    // Progress stays 1 for an action without length, which avoids dividing by zero, and for the
    // last step, so it lands exactly on its end value however far the step overshoots.
    double t = 1;
    if (duration_ > kTimeEpsilon && elapsed_ < duration_ - kTimeEpsilon) t = std::max(0.0, elapsed_ / duration_);
    update(static_cast<float>(t));
    return elapsed_ - duration_;
}

// ---- Sequence ----

Ref<Sequence> Sequence::create(const std::vector<Ref<FiniteTimeAction>>& actions) {
    Ref<Sequence> s(new Sequence());
    s->actions_ = withoutNulls(actions);
    double d = 0;
    for (const auto& a : s->actions_) d += a->getDurationPrecise();
    s->initWithDuration(d);
    return s;
}

Ref<Action> Sequence::clone() const { return create(cloneAll(actions_)); }

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No child starts here. Each starts when its turn comes, so it reads the node as the children
    // before it left it.
    current_ = 0;
    started_ = false;
}

void Sequence::stop() {
    // Only the current child can be running; the earlier ones were stopped as they finished.
    if (started_ && current_ < actions_.size()) actions_[current_]->stop();
    started_ = false;
    ActionInterval::stop();
}

// Goes by children rather than by time, so rounding in the summed duration cannot end the sequence
// before its last child has run. An empty sequence is done at once.
bool Sequence::isDone() const { return current_ >= actions_.size(); }

double Sequence::progress(double dt) {
    // One step can cross several children. With children of 0.5 and 1 second, a first step of 0.7
    // finishes the first, which returns 0.2, and the second starts and moves on by that 0.2.
    double remaining = dt;
    // The children are the sequence's own for its whole life, and whoever steps the
    // sequence holds it: plain pointers are enough here.
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_].get();
        if (!started_) {
            a->startWithTarget(target_);
            started_ = true;
        }
        remaining = a->advanceBy(remaining);
        if (!target_) return 0; // a call-back stopped this sequence
        if (!a->isDone()) return 0;
        a->stop();
        started_ = false;
        ++current_;
    }
    return remaining;
}

void Sequence::update(float t) {
    // Under an ease the sequence is driven by progress, which may also run backwards.
    if (actions_.empty()) return;
    // The moment on the sequence's own time line. With children of 1 and 3 seconds, t = 0.5 gives
    // 2, so the search below stops at the second child with start = 1, and its own progress is (2
    // - 1) / 3.
    double at = static_cast<double>(t) * duration_;
    size_t k = 0;
    double start = 0;
    // The last child is never tested, so k stays a valid index at t = 1 and beyond.
    for (; k + 1 < actions_.size(); ++k) {
        double d = actions_[k]->getDurationPrecise();
        // A moment exactly on a border belongs to the next child.
        if (at < start + d) break;
        start += d;
    }
    // Progress went backwards: the running child is stopped, and child k starts afresh further
    // down.
    if (k < current_) {
        if (started_) actions_[current_]->stop();
        current_ = k;
        started_ = false;
    }
    // Children that progress has jumped over still run to their end in order, so a call-back among
    // them fires and a move reaches its goal.
    while (current_ < k) {
        // Holds the child while its update may run a call-back.
        Ref<FiniteTimeAction> a = actions_[current_];
        if (!started_) a->startWithTarget(target_);
        a->update(1);
        if (!target_) return;
        a->stop();
        started_ = false;
        ++current_;
    }
    Ref<FiniteTimeAction> a = actions_[k];
    if (!started_) {
        a->startWithTarget(target_);
        started_ = true;
    }
    double d = a->getDurationPrecise();
    // Progress outside the child's span is held at its ends, and a child without length goes
    // straight to 1.
    double local = d > kTimeEpsilon ? std::clamp((at - start) / d, 0.0, 1.0) : 1.0;
    // The child stays started even at its end; stop() or a later update() closes it.
    a->update(static_cast<float>(local));
}

// ---- Spawn ----

Ref<Spawn> Spawn::create(const std::vector<Ref<FiniteTimeAction>>& actions) {
    Ref<Spawn> s(new Spawn());
    s->actions_ = withoutNulls(actions);
    double d = 0;
    // The longest child sets the length, since all of them start together.
    for (const auto& a : s->actions_) d = std::max(d, a->getDurationPrecise());
    s->initWithDuration(d);
    return s;
}

Ref<Action> Spawn::clone() const { return create(cloneAll(actions_)); }

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // One flag per child, 0 while it runs. progress() indexes this list, so it must be sized here
    // before the first step.
    finished_.assign(actions_.size(), 0);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    // The size check covers a spawn stopped before it was ever started, when the list is still
    // empty.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) actions_[i]->stop();
    // Marks every child as ended, so a second stop() leaves them alone.
    finished_.assign(actions_.size(), 1);
    ActionInterval::stop();
}

double Spawn::progress(double dt) {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i].get(); // held by the spawn, as in a sequence
        // Each child gets the whole step. Its leftover is ignored, because the spawn works out its
        // own from elapsed_.
        a->advanceBy(dt);
        if (!target_) return 0;
        // A shorter child ends at its own end, not the spawn's.
        if (a->isDone()) {
            a->stop();
            finished_[i] = 1;
        }
    }
    return elapsed_ - duration_;
}

void Spawn::update(float t) {
    double at = static_cast<double>(t) * duration_;
    for (auto& a : actions_) {
        double d = a->getDurationPrecise();
        a->update(static_cast<float>(d > kTimeEpsilon ? std::min(1.0, at / d) : 1.0));
        if (!target_) return;
    }
}

// ---- Repeat ----

Ref<Repeat> Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    Ref<Repeat> r(new Repeat());
    r->inner_ = action;
    r->times_ = times;
    r->initWithDuration(action->getDurationPrecise() * times);
    return r;
}

// The temporary Ref keeps the cloned child alive until create() has stored it in inner_.
Ref<Action> Repeat::clone() const { return create(refCast<FiniteTimeAction>(inner_->clone()), times_); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    // With times 0 the inner action never starts and isDone() holds from the beginning.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    // After the last round the inner action is already stopped, and without a target it is not
    // running, so neither case stops it again.
    if (done_ < times_ && inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

bool Repeat::isDone() const { return done_ >= times_; }

double Repeat::progress(double dt) {
    // Leftover time flows into the next round. With an inner action of 0.5 seconds and 3 times, a
    // first step of 1.2 completes two rounds and puts the third at 0.2.
    double remaining = dt;
    while (done_ < times_) {
        remaining = inner_->advanceBy(remaining);
        if (!target_) return 0;
        if (!inner_->isDone()) return 0;
        // Stopping and starting again makes each round read the node afresh, so a relative action
        // adds up from round to round.
        inner_->stop();
        ++done_;
        if (done_ < times_) inner_->startWithTarget(target_);
    }
    return remaining;
}

void Repeat::update(float t) {
    if (times_ == 0) return;
    // The whole part counts finished rounds and the rest is progress in the current one. With 4
    // times, t = 0.6 gives 2.4: two rounds are completed and the third gets 0.4.
    double total = static_cast<double>(t) * times_;
    // Capped at times_, so a t above 1 cannot ask for extra rounds.
    unsigned cycle = static_cast<unsigned>(std::min<double>(std::floor(total), times_));
    while (done_ < cycle) {
        inner_->update(1);
        if (!target_) return;
        inner_->stop();
        ++done_;
        if (done_ < times_) inner_->startWithTarget(target_);
    }
    if (done_ < times_) inner_->update(static_cast<float>(total - done_));
}

// ---- RepeatForever ----

Ref<RepeatForever> RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    Ref<RepeatForever> r(new RepeatForever());
    r->inner_ = action;
    // The length of one round only; isDone() is always false, so this time never ends the action.
    r->initWithDuration(action->getDurationPrecise());
    return r;
}

Ref<Action> RepeatForever::clone() const { return create(refCast<ActionInterval>(inner_->clone())); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

double RepeatForever::progress(double dt) {
    // Works like Repeat but without a count. A step of 2.5 over an inner action of 1 second runs
    // two rounds and half of a third. No time is ever handed back, as there is no end to pass.
    double remaining = dt;
    for (;;) {
        remaining = inner_->advance(remaining);
        if (!target_) return 0;
        if (!inner_->isDone()) return 0;
        inner_->stop();
        inner_->startWithTarget(target_);
        // An inner action that takes no time runs once a frame, or this would never return.
        if (inner_->getDurationPrecise() <= kTimeEpsilon) return 0;
    }
}

// ---- DelayTime ----

Ref<DelayTime> DelayTime::create(float d) {
    // Overrides neither progress() nor update(), so all it does is let its time run out.
    Ref<DelayTime> a(new DelayTime());
    a->initWithDuration(d);
    return a;
}

Ref<Action> DelayTime::clone() const { return create(getDuration()); }

// ---- MoveBy / MoveTo ----

Ref<MoveBy> MoveBy::create(float d, const Vec2& delta) {
    Ref<MoveBy> a(new MoveBy());
    a->initWithDuration(d);
    a->delta_ = delta;
    return a;
}

Ref<Action> MoveBy::clone() const { return create(getDuration(), delta_); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start equal, so the first update sees no outside movement.
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Whatever else moved the node since our last step moves our path with it, so movers stack.
    Vec2 current = target_->getPosition();
    // Say the path began at x = 0 with a delta of 100 and we last set 30. If the node is now at
    // 35, start_ becomes 5, and t = 0.5 puts it at 55.
    start_ += current - previous_;
    Vec2 next = start_ + delta_ * t;
    target_->setPosition(next);
    previous_ = next;
}

Ref<MoveTo> MoveTo::create(float d, const Vec2& position) {
    Ref<MoveTo> a(new MoveTo());
    a->initWithDuration(d);
    a->end_ = position;
    return a;
}

// Copies the goal, not delta_, which depends on where the node stood at the start.
Ref<Action> MoveTo::clone() const { return create(getDuration(), end_); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Fixed once at the start. Movement from elsewhere during the run therefore shifts the end
    // point too, by the rule in MoveBy::update().
    delta_ = end_ - target->getPosition();
}

// ---- JumpBy / JumpTo ----

Ref<JumpBy> JumpBy::create(float d, const Vec2& delta, float height, int jumps) {
    Ref<JumpBy> a(new JumpBy());
    a->initWithDuration(d);
    a->delta_ = delta;
    a->height_ = height;
    a->jumps_ = jumps;
    return a;
}

Ref<Action> JumpBy::clone() const { return create(getDuration(), delta_, height_, jumps_); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void JumpBy::update(float t) {
    if (!target_) return;
    // Position within the current hop. With 2 jumps, t = 0.25 gives 0.5, the middle of the first
    // hop, where 4 * 0.5 * 0.5 = 1 and the arc peaks at exactly height_.
    float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    // The last hop lands: at t = 1 fmod gives 0 and so does the arc.
    float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    float x = delta_.x * t;
    Vec2 current = target_->getPosition();
    // Takes in outside movement the same way as MoveBy.
    start_ += current - previous_;
    Vec2 next = start_ + Vec2(x, y);
    target_->setPosition(next);
    previous_ = next;
}

Ref<JumpTo> JumpTo::create(float d, const Vec2& position, float height, int jumps) {
    Ref<JumpTo> a(new JumpTo());
    a->initWithDuration(d);
    a->end_ = position;
    a->height_ = height;
    a->jumps_ = jumps;
    return a;
}

Ref<Action> JumpTo::clone() const { return create(getDuration(), end_, height_, jumps_); }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    delta_ = end_ - target->getPosition();
}

// ---- RotateBy / RotateTo ----

Ref<RotateBy> RotateBy::create(float d, float deltaAngle) {
    Ref<RotateBy> a(new RotateBy());
    a->initWithDuration(d);
    a->delta_ = deltaAngle;
    return a;
}

Ref<Action> RotateBy::clone() const { return create(getDuration(), delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    // Written from the recorded start, so unlike a move it overrides any other rotation made
    // meanwhile.
    if (target_) target_->setRotation(start_ + delta_ * t);
}

Ref<RotateTo> RotateTo::create(float d, float angle) {
    Ref<RotateTo> a(new RotateTo());
    a->initWithDuration(d);
    a->end_ = angle;
    return a;
}

Ref<Action> RotateTo::clone() const { return create(getDuration(), end_); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Drops whole turns, so a node that has spun many times does not unwind them.
    start_ = std::fmod(target->getRotation(), 360.0f);
    diff_ = std::fmod(end_ - start_, 360.0f);
    // Brings the turn into -180..180. From 350 to 10 the difference is -340, which becomes 20, so
    // the node ends at 370, the same heading as 10. A turn of exactly 180 keeps its direction.
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

// ---- ScaleTo / ScaleBy ----

Ref<ScaleTo> ScaleTo::create(float d, float s) { return create(d, s, s); }

Ref<ScaleTo> ScaleTo::create(float d, float sx, float sy) {
    Ref<ScaleTo> a(new ScaleTo());
    a->initWithDuration(d);
    a->endX_ = sx;
    a->endY_ = sy;
    return a;
}

Ref<Action> ScaleTo::clone() const { return create(getDuration(), endX_, endY_); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}

Ref<ScaleBy> ScaleBy::create(float d, float s) { return create(d, s, s); }

Ref<ScaleBy> ScaleBy::create(float d, float sx, float sy) {
    Ref<ScaleBy> a(new ScaleBy());
    a->initWithDuration(d);
    a->endX_ = sx; // factors until started
    a->endY_ = sy;
    return a;
}

Ref<Action> ScaleBy::clone() const { return create(getDuration(), endX_, endY_); }

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // endX_ and endY_ stay factors, so a clone or another round multiplies again. From scale 2
    // with factor 1.5 the delta is 1 and the end is 3; a second round goes from 3 to 4.5.
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

// ---- FadeTo / FadeIn / FadeOut ----

Ref<FadeTo> FadeTo::create(float d, uint8_t opacity) {
    Ref<FadeTo> a(new FadeTo());
    a->initWithDuration(d);
    a->to_ = opacity;
    return a;
}

Ref<Action> FadeTo::clone() const { return create(getDuration(), to_); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The blend starts from the opacity the node has now, so a fade in does not first drop to 0.
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    // lerpByte() holds the result to 0..255, so an ease that overshoots cannot wrap the byte
    // round.
    if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

Ref<FadeIn> FadeIn::create(float d) {
    Ref<FadeIn> a(new FadeIn());
    a->initWithDuration(d);
    a->to_ = 255;
    return a;
}

// Without its own clone() the copy would be a plain FadeTo.
Ref<Action> FadeIn::clone() const { return create(getDuration()); }

Ref<FadeOut> FadeOut::create(float d) {
    Ref<FadeOut> a(new FadeOut());
    a->initWithDuration(d);
    a->to_ = 0;
    return a;
}

Ref<Action> FadeOut::clone() const { return create(getDuration()); }

// ---- TintTo ----

Ref<TintTo> TintTo::create(float d, uint8_t r, uint8_t g, uint8_t b) {
    Ref<TintTo> a(new TintTo());
    a->initWithDuration(d);
    a->to_ = Color3B(r, g, b);
    return a;
}

Ref<Action> TintTo::clone() const { return create(getDuration(), to_.r, to_.g, to_.b); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Each colour channel later blends separately from this value to its own goal.
    from_ = target->getColor();
}

void TintTo::update(float t) {
    if (target_)
        target_->setColor(Color3B(lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)));
}

// ---- ActionTween ----

Ref<ActionTween> ActionTween::create(float d, std::function<void(float)> fn) {
    Ref<ActionTween> a(new ActionTween());
    a->initWithDuration(d);
    a->fn_ = std::move(fn);
    return a;
}

Ref<Action> ActionTween::clone() const { return create(getDuration(), fn_); }

void ActionTween::update(float t) {
    // Runs a copy, since the call may release this action and fn_ with it. An empty function is
    // skipped.
    std::function<void(float)> fn = fn_;
    if (fn) fn(t);
}

} // namespace engine
