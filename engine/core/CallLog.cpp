#include "engine/core/CallLog.h"

#include "engine/core/Director.h"

namespace engine {

CallLog& CallLog::instance() {
    static CallLog log;
    return log;
}

void CallLog::record(const std::string& service, const std::string& call, std::vector<CallArg> args) {
    if (!enabled_)
        return;
    // Calls made while no director exists (start-up, tear-down) must not bring one to life.
    const Director* d = Director::existingInstance();
    records_.push_back({d ? d->getTotalFrames() : 0, service, call, std::move(args)});
}

} // namespace engine
