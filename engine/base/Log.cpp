#include "engine/base/Log.h"

#include <cstdio>
#include <set>

namespace engine {

namespace {
std::set<std::string>& seenMessages() {
    static std::set<std::string> seen;
    return seen;
}
int gOnceCount = 0;
bool gQuiet = false;
} // namespace

void log(const std::string& line) {
    if (gQuiet) return;
    std::fprintf(stderr, "%s\n", line.c_str());
}

namespace {
bool gVerbose = false;
} // namespace

void logInfo(const std::string& line) {
    if (gVerbose) log(line);
}

void setLogVerbose(bool verbose) { gVerbose = verbose; }

void logOnce(const std::string& line) {
    if (!seenMessages().insert(line).second) return;
    ++gOnceCount;
    log(line);
}

int logOnceCount() { return gOnceCount; }

void setLogQuiet(bool quiet) { gQuiet = quiet; }

} // namespace engine
