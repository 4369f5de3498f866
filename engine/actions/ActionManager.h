#pragma once
// Runs every node's actions each frame. Actions of a node that is not in the running scene
// wait (paused) until it enters. Tolerates actions and nodes added or removed while it
// iterates (a call-back that removes its own node, or replaces the scene).
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/actions/Action.h"

namespace engine {

class ActionManager {
public:
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    int getNumberOfRunningActionsInTarget(const Node* target) const;
    int getNumberOfRunningActionsByTag(const Node* target, int tag) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    int totalActionCount() const;
    // dt: scaled game time.
    void update(float dt);
    void removeAll();

private:
    struct Entry {
        std::vector<Ref<Action>> actions;
        bool paused = false;
        size_t order = 0; // keeps iteration order stable for determinism
    };
    void eraseEntry(const Node* target);
    void stopRemoved(Action* action);
    std::unordered_map<const Node*, Entry> targets_;
    std::map<size_t, const Node*> byOrder_; // targets in the order they first ran an action
    size_t nextOrder_ = 0;
    std::vector<std::pair<const Node*, Ref<Action>>> stepping_; // this frame's actions
    bool updating_ = false;
    // The action being stepped is stopped only when its step returns, so that the rest of a
    // sequence's frame still runs after a call-back removed its node (as the classic engine does).
    Action* current_ = nullptr;
    bool currentRemoved_ = false;
};

} // namespace engine
