#pragma once
// Runs every node's actions each frame. Actions of a node that is not in the running scene
// wait (paused) until it enters. Tolerates actions and nodes added or removed while it
// iterates (a call-back that removes its own node, or replaces the scene).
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
    // A node's running actions. Each action in the list points back at its entry, which
    // stays where it is in memory for as long as it holds an action.
    struct Entry {
        const Node* node = nullptr;
        std::vector<Ref<Action>> actions;
        bool paused = false;
        size_t slot = 0; // its place in ordered_
    };
    static Entry* entryOf(const Action* action) { return static_cast<Entry*>(action->managerEntry_); }
    static void listIn(Action* action, Entry* e) {
        action->managerEntry_ = e;
        action->managerNode_ = e ? e->node : nullptr;
    }
    // Takes the action out of its entry's list (it must be in it); the entry goes when empty.
    void detach(Action* action);
    void eraseEntry(const Node* target);
    void stopRemoved(Action* action);
    std::unordered_map<const Node*, Entry> targets_;
    // Targets in the order they first ran an action, which keeps a frame's order the same
    // from run to run. An erased entry leaves a hole, closed up at the start of a frame.
    std::vector<Entry*> ordered_;
    size_t holes_ = 0;
    // Counts the entries paused, so that a frame in which none was looks at no entry.
    size_t pauses_ = 0;
    // This frame's actions. Plain pointers: an action removed while the frame runs is kept
    // in retired_ until it ends.
    std::vector<std::pair<const Node*, Action*>> stepping_;
    std::vector<Ref<Action>> retired_;
    bool updating_ = false;
    // The action being stepped is stopped only when its step returns, so that the rest of a
    // sequence's frame still runs after a call-back removed its node (as the classic engine does).
    Action* current_ = nullptr;
    bool currentRemoved_ = false;
};

} // namespace engine
