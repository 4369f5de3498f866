#pragma once
// Small calls to the machine: opening a URL (through SDL's own call, never a shell).
#include <string>

namespace engine {

// Noted in the CallLog as service "url"; opens only http, https and market addresses.
bool openURL(const std::string& url);
// Turns actual opening off (headless runs and tests only note the call).
void setOpenURLEnabled(bool enabled);

} // namespace engine
