#pragma once
// The debug log: plain lines on stderr. logOnce() reports a problem (a missing picture, a
// bad file) once per distinct message, so a frame loop cannot flood the log.
#include <string>

namespace engine {

void log(const std::string& line);
void logOnce(const std::string& line);
// Tests count what would have been logged.
int logOnceCount();
void setLogQuiet(bool quiet);

} // namespace engine
