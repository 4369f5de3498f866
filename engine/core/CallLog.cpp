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
    records_.push_back({Director::getInstance()->getTotalFrames(), service, call, std::move(args)});
}

} // namespace engine
