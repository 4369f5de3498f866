#pragma once
// Per-frame updates and timed call-backs. One global time scale multiplies the dt of every
// update and every action, and so does the pace: the player's chosen speed of the whole game,
// kept apart so that the game's own slowing (a held finger) works on top of it. Order inside a frame: actions first, then node updates in the
// order they were scheduled, then timed call-backs in the order they were scheduled.
// Targets may be added or removed while the scheduler iterates.
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Node;
class ActionManager;

class Scheduler {
public:
    using Callback = std::function<void(float)>;

    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }
    // 1 = the game's own speed; 0.5 runs everything at half speed.
    void setPace(double pace) { pace_ = pace > 0 ? pace : 1.0; }
    double getPace() const { return pace_; }

    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    bool isUpdateScheduled(const Node* target) const;

    // interval 0: every frame. repeat: extra runs after the first (-1 forever).
    // A key already scheduled for the target replaces the old timer's interval.
    void schedule(const Callback& cb, void* target, float interval, int repeat, float delay, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target); // timers and the update
    bool isScheduled(const std::string& key, const void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    void setActionManager(ActionManager* am) { actions_ = am; }
    // dt: real frame time; scaled by the time scale here.
    void update(float dt);
    void removeAll();

private:
    struct UpdateEntry { Node* target; bool paused; bool dead; };
    struct Timer {
        void* target;
        std::string key;
        Callback cb;
        double interval, delay, elapsed;
        int repeat, runs;
        bool paused, dead, useDelay;
    };
    std::vector<UpdateEntry> updates_;
    std::vector<Timer> timers_;
    std::unordered_set<const void*> pausedTargets_; // every node off the scene is here
    ActionManager* actions_ = nullptr;
    float timeScale_ = 1.0f;
    double pace_ = 1.0;
    bool updating_ = false;
};

} // namespace engine
