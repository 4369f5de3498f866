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
    Ref<Action> keep(action);
    auto it = targets_.find(target);
    if (it == targets_.end()) {
        Entry e;
        e.paused = paused;
        e.order = nextOrder_++;
        byOrder_.emplace(e.order, target);
        it = targets_.emplace(target, std::move(e)).first;
    }
    it->second.actions.push_back(keep);
    action->startWithTarget(target);
}

void ActionManager::eraseEntry(const Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    byOrder_.erase(it->second.order);
    targets_.erase(it);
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
    auto it = targets_.find(action->getOriginalTarget());
    if (it == targets_.end()) return;
    auto& list = it->second.actions;
    auto pos = std::find(list.begin(), list.end(), keep);
    if (pos == list.end()) return;
    list.erase(pos);
    if (list.empty()) eraseEntry(action->getOriginalTarget());
    // Stop last: its clean-up may release nodes that call back into us.
    stopRemoved(action);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    std::vector<Ref<Action>> gone = std::move(it->second.actions);
    eraseEntry(target);
    for (auto& a : gone) stopRemoved(a);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* a = getActionByTag(tag, target)) removeAction(a);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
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
    if (it != targets_.end()) it->second.paused = true;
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
    if (updating_) return;
    updating_ = true;
    // Actions added while we step wait for the next frame, so they never get time from
    // before they began.
    stepping_.clear();
    for (const auto& [order, node] : byOrder_) {
        const Entry& e = targets_.at(node);
        if (e.paused) continue;
        for (const auto& a : e.actions) stepping_.emplace_back(node, a);
    }
    for (size_t i = 0; i < stepping_.size(); ++i) {
        const Node* node = stepping_[i].first;
        Action* action = stepping_[i].second.get();
        auto it = targets_.find(node);
        if (it == targets_.end() || it->second.paused) continue;
        auto& list = it->second.actions;
        if (std::find(list.begin(), list.end(), stepping_[i].second) == list.end()) continue;
        // The node may lose its last owner in its own call-back (remove self).
        Ref<Node> keepNode(const_cast<Node*>(node));
        current_ = action;
        currentRemoved_ = false;
        action->step(dt);
        current_ = nullptr;
        if (currentRemoved_) {
            action->stop();
            continue;
        }
        it = targets_.find(node);
        if (it == targets_.end()) continue;
        auto& after = it->second.actions;
        auto pos = std::find(after.begin(), after.end(), stepping_[i].second);
        if (pos == after.end() || !action->isDone()) continue;
        after.erase(pos);
        if (after.empty()) eraseEntry(node);
        action->stop();
    }
    std::vector<std::pair<const Node*, Ref<Action>>> done;
    done.swap(stepping_);
    updating_ = false;
    done.clear();
    if (stepping_.capacity() < done.capacity()) stepping_.swap(done);
}

void ActionManager::removeAll() {
    std::unordered_map<const Node*, Entry> gone;
    gone.swap(targets_);
    byOrder_.clear();
    for (auto& [node, e] : gone)
        for (auto& a : e.actions) stopRemoved(a);
}

} // namespace engine
