/*
 * Advances a frame in three passes: the action manager, then node updates, then timers, with dt
 * first multiplied by the time scale and the pace. While update() runs, unscheduling only marks
 * entries dead and scheduling appends, so the indexes of the passes stay valid; the dead are
 * erased once the passes are over. Pausing sets a flag on a target's entries and also remembers
 * the target, so that what is scheduled for it later starts paused.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

namespace engine {

void Scheduler::scheduleUpdate(Node* target) {
    if (!target || isUpdateScheduled(target)) return;
    // A node that is not running yet starts paused; resumeTarget() clears the flag.
    updates_.push_back({target, !target->isRunning() || isTargetPaused(target), false});
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (auto& u : updates_)
        if (u.target == target) u.dead = true;
    if (!updating_) std::erase_if(updates_, [](const UpdateEntry& u) { return u.dead; });
}

bool Scheduler::isUpdateScheduled(const Node* target) const {
    return std::any_of(updates_.begin(), updates_.end(),
                       [target](const UpdateEntry& u) { return u.target == target && !u.dead; });
}

void Scheduler::schedule(const Callback& cb, void* target, float interval, int repeat, float delay, bool paused,
                         const std::string& key) {
    for (auto& t : timers_) {
        if (t.target == target && t.key == key && !t.dead) {
            // Only the interval changes here: the old call-back, repeat count, delay and elapsed
            // time stay. A negative interval counts as 0, every frame.
            t.interval = interval > 0 ? interval : 0;
            return;
        }
    }
    Timer t;
    t.target = target;
    t.key = key;
    t.cb = cb;
    t.interval = interval > 0 ? interval : 0;
    t.delay = delay > 0 ? delay : 0;
    t.elapsed = 0;
    t.repeat = repeat;
    t.runs = 0;
    t.paused = paused || isTargetPaused(target);
    t.dead = false;
    t.useDelay = delay > 0;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const std::string& key, void* target) {
    std::vector<Callback> gone; // destroyed last: a call-back may own the last Ref of a node
    for (auto& t : timers_) {
        if (t.target == target && t.key == key && !t.dead) {
            t.dead = true;
            if (!updating_) gone.push_back(std::move(t.cb));
        }
    }
    if (!updating_) std::erase_if(timers_, [](const Timer& t) { return t.dead; });
}

void Scheduler::unscheduleAllForTarget(void* target) {
    std::vector<Callback> gone;
    for (auto& t : timers_) {
        if (t.target == target && !t.dead) {
            t.dead = true;
            // During update() the call-back stays in its entry, and update() moves it out at the
            // end of the frame.
            if (!updating_) gone.push_back(std::move(t.cb));
        }
    }
    if (!updating_) std::erase_if(timers_, [](const Timer& t) { return t.dead; });
    // The cast pointer is only compared with stored addresses, never followed.
    unscheduleUpdate(static_cast<Node*>(target));
    pausedTargets_.erase(target);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.target == target && t.key == key && !t.dead; });
}

void Scheduler::pauseTarget(void* target) {
    pausedTargets_.insert(target);
    for (auto& u : updates_)
        if (u.target == target) u.paused = true;
    for (auto& t : timers_)
        if (t.target == target) t.paused = true;
}

// This also wakes timers that were scheduled with paused set, not just those stopped by
// pauseTarget().
void Scheduler::resumeTarget(void* target) {
    pausedTargets_.erase(target);
    for (auto& u : updates_)
        if (u.target == target) u.paused = false;
    for (auto& t : timers_)
        if (t.target == target) t.paused = false;
}

bool Scheduler::isTargetPaused(const void* target) const {
    return pausedTargets_.count(target) != 0;
}

void Scheduler::update(float dt) {
    // A call made from inside an update or call-back does nothing, so the passes never nest.
    if (updating_) return;
    const double scaled = static_cast<double>(dt) * timeScale_ * pace_;
    const float scaledF = static_cast<float>(scaled);
    updating_ = true;
    // Entries added from here on wait for the next frame.
    const size_t updateCount = updates_.size();
    const size_t timerCount = timers_.size();

    if (actions_) actions_->update(scaledF);

    for (size_t i = 0; i < updateCount; ++i) {
        if (updates_[i].dead || updates_[i].paused) continue;
        // The reference keeps the node alive until its own update returns, even if that update
        // removes it from its parent.
        Ref<Node> keep(updates_[i].target);
        keep->update(scaledF);
    }

    for (size_t i = 0; i < timerCount; ++i) {
        // A paused timer gathers no time, so it goes on from where it stopped.
        if (timers_[i].dead || timers_[i].paused) continue;
        timers_[i].elapsed += scaled;
        if (timers_[i].useDelay) {
            // The small tolerance lets a sum of frame times that rounding left just short still
            // fire in this frame.
            if (timers_[i].elapsed < timers_[i].delay - kTimeEpsilon) continue;
            timers_[i].useDelay = false;
            double fired = timers_[i].elapsed;
            // With delay 0.5 and 0.55 elapsed, the call-back hears 0.55 and the remaining 0.05
            // counts towards the first interval.
            timers_[i].elapsed -= timers_[i].delay;
            ++timers_[i].runs;
            if (timers_[i].repeat >= 0 && timers_[i].runs > timers_[i].repeat) timers_[i].dead = true;
            Callback cb = timers_[i].cb; // it may unschedule or replace itself
            cb(static_cast<float>(fired));
            if (timers_[i].dead || timers_[i].paused) continue;
            // A call-back every frame starts counting after its delay's frame.
            if (timers_[i].interval <= 0) continue;
        }
        if (timers_[i].interval <= 0) {
            timers_[i].elapsed = 0;
            ++timers_[i].runs;
            // Marked before the call, so the call-back already finds its key free and may schedule
            // it anew. With repeat 2, the third run is the last.
            if (timers_[i].repeat >= 0 && timers_[i].runs > timers_[i].repeat) timers_[i].dead = true;
            Callback cb = timers_[i].cb;
            cb(scaledF);
            continue;
        }
        // Catch up whole intervals and carry the rest, so a timer never drifts.
        while (!timers_[i].dead && !timers_[i].paused && timers_[i].interval > 0 &&
               timers_[i].elapsed >= timers_[i].interval - kTimeEpsilon) {
            // With interval 0.1 and 0.25 elapsed, the loop runs twice and carries 0.05. The
            // interval is read anew each turn since a call-back may change it; at 0 the loop has
            // to stop, as subtracting 0 would never end it.
            double interval = timers_[i].interval;
            timers_[i].elapsed -= interval;
            ++timers_[i].runs;
            if (timers_[i].repeat >= 0 && timers_[i].runs > timers_[i].repeat) timers_[i].dead = true;
            // Run from a copy, because a call-back that schedules a timer can make the vector
            // reallocate and move the stored one.
            Callback cb = timers_[i].cb;
            cb(static_cast<float>(interval));
        }
    }

    updating_ = false;
    std::erase_if(updates_, [](const UpdateEntry& u) { return u.dead; });
    // Move dead call-backs out before destroying them: their captures may call back into us.
    std::vector<Callback> gone;
    for (auto& t : timers_)
        if (t.dead) gone.push_back(std::move(t.cb));
    std::erase_if(timers_, [](const Timer& t) { return t.dead; });
}

void Scheduler::removeAll() {
    // Swapped into a local, the call-backs are destroyed last, after the lists are empty and the
    // speeds reset.
    std::vector<Timer> gone;
    gone.swap(timers_);
    updates_.clear();
    pausedTargets_.clear();
    timeScale_ = 1.0f;
    pace_ = 1.0;
}

} // namespace engine
