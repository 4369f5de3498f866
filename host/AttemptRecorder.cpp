#include "host/AttemptRecorder.h"

#include "engine/core/Director.h"

namespace host {

namespace {
// An hour of busy play; an attempt longer than that is not one anyone replays.
constexpr size_t kMaxEvents = 100000;
} // namespace

void AttemptRecorder::start() {
    level_ = game::Level::getCurrent();
    base_ = engine::Director::getInstance()->getTotalFrames();
    events_.clear();
}

void AttemptRecorder::record(const InputEvent& e) {
    if (events_.size() >= kMaxEvents) return;
    InputEvent at = e;
    at.frame = engine::Director::getInstance()->getTotalFrames() - base_;
    events_.push_back(at);
}

void AttemptRecorder::afterFrame() {
    if (game::Level::getCurrent() == level_.get()) return;
    start();
}

std::string AttemptRecorder::script() const {
    std::string out;
    for (const InputEvent& e : events_) out += formatInputEvent(e) + "\n";
    return out;
}

} // namespace host
