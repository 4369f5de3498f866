#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    // One action object cannot drive two runs at once.
    if (action->getTarget()) {
        log("ActionManager: action is already running; ignored");
        return;
    }
    // Holds the action to the end of the call, even if startWithTarget() leads to its removal.
    Ref<Action> keep(action);
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        Entry e;
        e.node = target;
        // The paused argument counts only for a new entry; a node that already has actions keeps
        // its present state.
        e.paused = paused;
        pauses_ += paused;
        e.slot = ordered_.size();
        it = targets_.emplace(target, std::move(e)).first;
        // Pointers to unordered_map elements survive a rehash, so ordered_ and the actions may
        // keep them until the entry is erased.
        ordered_.push_back(&it->second);
    }
    it->second.actions.push_back(keep);
    listIn(action, &it->second);
    // Started last, so that code called from here finds the action already listed.
    action->startWithTarget(target);
}

void ActionManager::eraseEntry(const Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    // Leaves a hole instead of shifting, because the other entries' slot numbers must stay right.
    ordered_[it->second.slot] = nullptr;
    ++holes_;
    targets_.erase(it);
}

void ActionManager::detach(Action* action) {
    Entry* e = entryOf(action);
    listIn(action, nullptr);
    auto& list = e->actions;
    auto pos = std::find_if(list.begin(), list.end(), [action](const Ref<Action>& a) { return a.get() == action; });
    if (pos != list.end()) {
        // update() may still hold a plain pointer to this action, so the reference moves to
        // retired_ instead of being dropped.
        if (updating_) retired_.push_back(std::move(*pos));
        list.erase(pos);
    }
    // The entry may be destroyed here, so e must not be used afterwards.
    if (list.empty()) eraseEntry(e->node);
}

void ActionManager::stopRemoved(Action* action) {
    if (action == current_) {
        currentRemoved_ = true;
        return;
    }
    action->stop();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Ref<Action> keep(action);
    // A second removal ends here, since detach() clears the back pointer.
    if (!entryOf(action)) return;
    detach(action);
    // Stop last: its clean-up may release nodes that call back into us.
    stopRemoved(action);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    // The list is taken out whole and unlinked before the first stop(), so a call-back from stop()
    // finds none of these actions listed.
    std::vector<Ref<Action>> gone = std::move(it->second.actions);
    for (auto& a : gone) listIn(a, nullptr);
    eraseEntry(target);
    for (auto& a : gone) stopRemoved(a);
    if (updating_) retired_.insert(retired_.end(), gone.begin(), gone.end());
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* a = getActionByTag(tag, target)) removeAction(a);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    // Collected first, because removeAction() changes the list being searched and may erase its
    // entry. The references also keep the later ones alive if an earlier stop() removes them.
    std::vector<Ref<Action>> gone;
    for (auto& a : it->second.actions)
        if (a->getTag() == tag) gone.push_back(a);
    for (auto& a : gone) removeAction(a);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end()) return nullptr;
    for (const auto& a : it->second.actions)
        if (a->getTag() == tag) return a.get();
    return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto it = targets_.find(target);
    return it == targets_.end() ? 0 : static_cast<int>(it->second.actions.size());
}

int ActionManager::getNumberOfRunningActionsByTag(const Node* target, int tag) const {
    auto it = targets_.find(target);
    if (it == targets_.end()) return 0;
    return static_cast<int>(std::count_if(it->second.actions.begin(), it->second.actions.end(),
                                          [tag](const Ref<Action>& a) { return a->getTag() == tag; }));
}

void ActionManager::pauseTarget(Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    it->second.paused = true;
    // Never lowered, not even on resume: update() only checks whether the count moved during its
    // frame.
    ++pauses_;
}

void ActionManager::resumeTarget(Node* target) {
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second.paused = false;
}

int ActionManager::totalActionCount() const {
    size_t n = 0;
    for (const auto& [node, e] : targets_) n += e.actions.size();
    return static_cast<int>(n);
}

void ActionManager::update(float dt) {
    // A call-back that calls update() again gets nothing, as stepping_ is in use.
    if (updating_) return;
    updating_ = true;
    // Actions added while we step wait for the next frame, so they never get time from
    // before they began.
    stepping_.clear();
    // Closes the holes while keeping the order: slots [A, hole, C] become [A, C], and C's slot
    // goes from 2 to 1.
    if (holes_ > 0) {
        size_t kept = 0;
        for (Entry* e : ordered_) {
            if (!e) continue;
            e->slot = kept;
            ordered_[kept++] = e;
        }
        ordered_.resize(kept);
        holes_ = 0;
    }
    for (const Entry* e : ordered_) {
        if (!e || e->paused) continue;
        for (const auto& a : e->actions) stepping_.emplace_back(e->node, a.get());
    }
    // An action still runs when it is still in its node's list, which it says itself, and
    // that node has not been paused since the frame began (rarely: its entry tells then).
    auto stillRuns = [](const Action* action, const Node* node) { return action->managerNode_ == node; };
    const size_t pausesBefore = pauses_;
    for (size_t i = 0; i < stepping_.size(); ++i) {
        const Node* node = stepping_[i].first;
        Action* action = stepping_[i].second;
        // The order of the tests matters: a removed action has no entry, so entryOf() may be read
        // only once stillRuns() has said yes.
        if (!stillRuns(action, node) || (pauses_ != pausesBefore && entryOf(action)->paused)) continue;
        // The node may lose its last owner in its own call-back (remove self).
        Ref<Node> keepNode(const_cast<Node*>(node));
        current_ = action;
        currentRemoved_ = false;
        action->step(dt);
        current_ = nullptr;
        // Removed by its own step: it is already unlinked, and only the stop() that stopRemoved()
        // put off is left to do.
        if (currentRemoved_) {
            action->stop();
            continue;
        }
        if (!stillRuns(action, node) || !action->isDone()) continue;
        // Unlinked before stop(), as in removeAction(); retired_ keeps the action alive for the
        // call.
        detach(action);
        action->stop();
    }
    // What was removed goes now, when nothing of the frame refers to it any more.
    std::vector<Ref<Action>> gone;
    // Swapped into a local, and updating_ cleared, before anything is released: destructors may
    // call back into the manager, and must not touch a list that is being emptied.
    gone.swap(retired_);
    updating_ = false;
    gone.clear();
    // Hands the emptied buffer back, so later frames need not allocate it again.
    if (retired_.capacity() < gone.capacity()) retired_.swap(gone);
}

void ActionManager::removeAll() {
    // Stopped in the order the targets first ran, as a frame steps them: a map's own order
    // follows the nodes' addresses, which differ from build to build.
    std::unordered_map<const Node*, Entry> gone;
    gone.swap(targets_);
    std::vector<Entry*> order;
    order.swap(ordered_);
    holes_ = 0;
    std::erase(order, nullptr);
    for (Entry* e : order)
        for (auto& a : e->actions) listIn(a, nullptr);
    for (Entry* e : order)
        for (auto& a : e->actions) stopRemoved(a);
    if (updating_)
        for (Entry* e : order) retired_.insert(retired_.end(), e->actions.begin(), e->actions.end());
}

} // namespace engine
