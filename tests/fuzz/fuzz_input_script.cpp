// Input scripts for the headless runner. Any text is read or refused with "NAME:LINE: why";
// a script that is read reads back the same after being written out line by line.
#include <cstdint>
#include <string>
#include <vector>

#include "host/InputScript.h"

using host::InputEvent;

namespace {
bool same(const InputEvent& a, const InputEvent& b) {
    return a.frame == b.frame && a.kind == b.kind && a.x == b.x && a.y == b.y && a.force == b.force &&
           a.maxForce == b.maxForce;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<InputEvent> events;
    std::string error;
    if (!host::parseInputScript(text, "in.txt", events, error)) {
        if (error.rfind("in.txt:", 0) != 0 || error.find(": ", 7) == std::string::npos) __builtin_trap();
        return 0;
    }
    std::string again;
    for (const auto& e : events) again += host::formatInputEvent(e) + "\n";
    std::vector<InputEvent> back;
    if (!host::parseInputScript(again, "out.txt", back, error) || back.size() != events.size()) __builtin_trap();
    for (size_t i = 0; i < events.size(); ++i)
        if (!same(events[i], back[i])) __builtin_trap();
    return 0;
}
