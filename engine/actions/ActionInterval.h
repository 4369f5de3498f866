#pragma once
// Actions that last a time. Each is made by a static create() returning Ref, like nodes.
#include <functional>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace engine {

// The byte t of the way from one to another, rounded half away from zero: how fades and
// tints blend.
inline uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    // lround clamped to a byte, without the library call (every fade calls this every
    // frame): the same byte for every float, checked against it for all 2^32 of them. A
    // value lround cannot hold (past 2^63, or NaN) comes out as 0, as it did through lround.
    if (!(v >= 0.5f) || v >= 9223372036854775808.0f) return 0;
    if (v >= 254.5f) return 255;
    const int whole = static_cast<int>(v);
    return static_cast<uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    double getElapsed() const { return elapsed_; }
    // Advances by dt and returns the time left over past the end (0 if not done).
    // Sequences and repeats use it to carry time into the next step.
    double advance(double dt);
    double advanceBy(double dt) final { return advance(dt); }

protected:
    bool initWithDuration(double d);
    // Moves the action on by dt (elapsed_ already counts it); returns the time past the end.
    // Plain actions map elapsed time to progress; containers hand dt to their children.
    virtual double progress(double dt);
    double elapsed_ = 0;
};

class Sequence : public ActionInterval {
public:
    static Ref<Sequence> create(const std::vector<Ref<FiniteTimeAction>>& actions);
    template <class... A>
    static Ref<Sequence> create(A... actions) {
        return create(std::vector<Ref<FiniteTimeAction>>{Ref<FiniteTimeAction>(actions)...});
    }
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    double progress(double dt) override;

private:
    std::vector<Ref<FiniteTimeAction>> actions_;
    size_t current_ = 0;
    bool started_ = false;
};

class Spawn : public ActionInterval {
public:
    static Ref<Spawn> create(const std::vector<Ref<FiniteTimeAction>>& actions);
    template <class... A>
    static Ref<Spawn> create(A... actions) {
        return create(std::vector<Ref<FiniteTimeAction>>{Ref<FiniteTimeAction>(actions)...});
    }
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    double progress(double dt) override;

private:
    std::vector<Ref<FiniteTimeAction>> actions_;
    std::vector<char> finished_; // not vector<bool>: read for every child every frame
};

class Repeat : public ActionInterval {
public:
    static Ref<Repeat> create(FiniteTimeAction* action, unsigned times);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    double progress(double dt) override;

private:
    Ref<FiniteTimeAction> inner_;
    unsigned times_ = 1, done_ = 0;
};

class RepeatForever : public ActionInterval {
public:
    static Ref<RepeatForever> create(ActionInterval* action);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return inner_; }

protected:
    double progress(double dt) override;

private:
    Ref<ActionInterval> inner_;
};

class DelayTime : public ActionInterval {
public:
    static Ref<DelayTime> create(float d);
    Ref<Action> clone() const override;
};

class MoveBy : public ActionInterval {
public:
    static Ref<MoveBy> create(float d, const Vec2& delta);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 delta_, start_, previous_;
};

class MoveTo : public MoveBy {
public:
    static Ref<MoveTo> create(float d, const Vec2& position);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 end_;
};

class JumpBy : public ActionInterval {
public:
    static Ref<JumpBy> create(float d, const Vec2& delta, float height, int jumps);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};

class JumpTo : public JumpBy {
public:
    static Ref<JumpTo> create(float d, const Vec2& position, float height, int jumps);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 end_;
};

class RotateBy : public ActionInterval {
public:
    static Ref<RotateBy> create(float d, float deltaAngle);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float delta_ = 0, start_ = 0;
};

// Turns the short way round, as a player would expect (from 350 to 10 is +20).
class RotateTo : public ActionInterval {
public:
    static Ref<RotateTo> create(float d, float angle);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float end_ = 0, start_ = 0, diff_ = 0;
};

class ScaleTo : public ActionInterval {
public:
    static Ref<ScaleTo> create(float d, float s);
    static Ref<ScaleTo> create(float d, float sx, float sy);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

class ScaleBy : public ScaleTo {
public:
    static Ref<ScaleBy> create(float d, float s);
    static Ref<ScaleBy> create(float d, float sx, float sy);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
};

class FadeTo : public ActionInterval {
public:
    static Ref<FadeTo> create(float d, uint8_t opacity);
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t to_ = 255, from_ = 255;
};

class FadeIn : public FadeTo {
public:
    static Ref<FadeIn> create(float d);
    Ref<Action> clone() const override;
};

class FadeOut : public FadeTo {
public:
    static Ref<FadeOut> create(float d);
    Ref<Action> clone() const override;
};

class TintTo : public ActionInterval {
public:
    static Ref<TintTo> create(float d, uint8_t r, uint8_t g, uint8_t b);
    static Ref<TintTo> create(float d, const Color3B& c) { return create(d, c.r, c.g, c.b); }
    Ref<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B to_, from_;
};

// Calls a function each step with the progress 0..1 (for tweens of any value).
class ActionTween : public ActionInterval {
public:
    using Fn = void (*)(Node*, float);
    static Ref<ActionTween> create(float d, std::function<void(float)> fn);
    Ref<Action> clone() const override;
    void update(float t) override;

private:
    std::function<void(float)> fn_;
};

} // namespace engine
