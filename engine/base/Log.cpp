/*
 * Writes lines to stderr, with logInfo() and logOnce() as filters in front of log(), where the
 * quiet switch is tested last.
 */
#include "engine/base/Log.h"

#include <cstdio>
#include <set>

namespace engine {

namespace {
std::set<std::string>& seenMessages() {
    // Built on first use, so logging works even during static initialisation.
    static std::set<std::string> seen;
    return seen;
}
int gOnceCount = 0;
bool gQuiet = false;
constexpr size_t kExcerptBytes = 40;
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
bool logVerbose() { return gVerbose; }

std::string excerpt(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size() && i < kExcerptBytes; ++i) {
        // Unsigned, because a negative char would index before the start of hex.
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            // Byte 0x0a becomes \x0a. The limit counts input bytes, so the result can be up to
            // four times as long.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (word.size() > kExcerptBytes) out += "...";
    return out;
}

void logOnce(const std::string& line) {
    if (!seenMessages().insert(line).second) return;
    // Counted before log() tests the quiet switch, so silenced messages count too.
    ++gOnceCount;
    log(line);
}

int logOnceCount() { return gOnceCount; }

void setLogQuiet(bool quiet) { gQuiet = quiet; }

} // namespace engine
