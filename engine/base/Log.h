#pragma once
// The debug log: plain lines on stderr. logOnce() reports a problem (a missing picture, a
// bad file) once per distinct message, so a frame loop cannot flood the log.
#include <string>

namespace engine {

// A problem, always told.
void log(const std::string& line);
// What the game does as it runs (scores sent, short messages): told only when asked.
void logInfo(const std::string& line);
void setLogVerbose(bool verbose);
bool logVerbose();
void logOnce(const std::string& line);
// Tests count what would have been logged.
int logOnceCount();
void setLogQuiet(bool quiet);

// A word from outside (a bad value, a file's text) as a log line may quote it: at most a
// few dozen bytes, anything unprintable as \xNN, "..." when cut.
std::string excerpt(const std::string& word);

} // namespace engine
