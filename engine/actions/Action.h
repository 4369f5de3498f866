#pragma once
// Actions change a node over time. Time is kept in double seconds; an action whose elapsed
// time comes within kTimeEpsilon of its duration is done in that step, so a 1.0 s action
// at 60 frames a second ends exactly in frame 60. Time left over when one step of a
// sequence or a repeat ends carries into the next step in the same frame.
#include "engine/base/Ref.h"

namespace engine {

class Node;

constexpr double kTimeEpsilon = 1e-6;

class Action : public RefCounted {
public:
    static constexpr int kInvalidTag = -1;
    ~Action() override = default;

    virtual Ref<Action> clone() const = 0;
    virtual void startWithTarget(Node* target);
    // Called when the action is removed or has finished.
    virtual void stop();
    virtual bool isDone() const;
    // dt in seconds of scaled game time.
    virtual void step(float dt) = 0;
    // t: 0..1 progress (eases map it).
    virtual void update(float t) { (void)t; }

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;

private:
    friend class ActionManager;
    // The action manager's record of the node whose list holds this action, and that node
    // (both null: in none), so that a frame finds its actions without looking them up.
    void* managerEntry_ = nullptr;
    const Node* managerNode_ = nullptr;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return static_cast<float>(duration_); }
    double getDurationPrecise() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    // Steps the action by dt inside a container and returns the time it left over: an
    // instant action uses none of it; an interval action what ran past its end.
    virtual double advanceBy(double dt) {
        step(static_cast<float>(dt));
        return dt;
    }

protected:
    double duration_ = 0;
};

// Repeats its inner action forever (it is never done).
class RepeatForever;
// Plays its inner action at a different speed.
class Speed;

} // namespace engine
