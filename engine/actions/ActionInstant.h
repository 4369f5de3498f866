#pragma once
// Actions that happen at once: in a sequence they fire in the frame their turn comes.
#include <functional>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace engine {

class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    // What the action does.
    virtual void execute() = 0;

private:
    bool done_ = false;
};

class CallFunc : public ActionInstant {
public:
    static Ref<CallFunc> create(std::function<void()> fn);
    Ref<Action> clone() const override;
    void execute() override;

private:
    std::function<void()> fn_;
};

class Show : public ActionInstant {
public:
    static Ref<Show> create();
    Ref<Action> clone() const override;
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static Ref<Hide> create();
    Ref<Action> clone() const override;
    void execute() override;
};

// Removes its target from its parent (with clean-up when asked).
class RemoveSelf : public ActionInstant {
public:
    static Ref<RemoveSelf> create(bool cleanup = true);
    Ref<Action> clone() const override;
    void execute() override;

private:
    bool cleanup_ = true;
};

class Place : public ActionInstant {
public:
    static Ref<Place> create(const Vec2& p);
    Ref<Action> clone() const override;
    void execute() override;

private:
    Vec2 pos_;
};

} // namespace engine
