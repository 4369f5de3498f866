#include "engine/actions/Action.h"

namespace engine {

void Action::startWithTarget(Node* target) {
    originalTarget_ = target;
    target_ = target;
}

// A stopped action forgets its target; containers use that to notice that a call-back
// of one of their steps stopped them.
void Action::stop() { target_ = nullptr; }

bool Action::isDone() const { return true; }

} // namespace engine
