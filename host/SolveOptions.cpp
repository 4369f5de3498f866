#include "host/SolveOptions.h"

#include <charconv>

#include "host/Options.h"

namespace host {

namespace {
constexpr int kLevelCount = 68;
constexpr unsigned long kMaxSeconds = 1000000000;

bool wholeNumber(const std::string& text, unsigned long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}
// The solver's own test levels are named "test:NAME"; the solver knows which names exist.
bool isTestLevelName(const std::string& value) { return value.rfind("test:", 0) == 0 && value.size() > 5; }
} // namespace

bool isSolveFlag(const std::string& flag) {
    return flag == "--solve" || flag == "--solve-out" || flag == "--solve-seconds" || flag == "--solve-frames" || flag == "--pace" ||
           flag == "-j";
}

bool parseSolveFlag(const std::string& flag, const std::string& value, SolveOptions& o, std::string& error) {
    unsigned long n = 0;
    o.requested = true;
    if (flag == "--solve") {
        const bool index = wholeNumber(value, n) && n < kLevelCount;
        if (!index && value != "all" && !isTestLevelName(value)) {
            error = "--solve: '" + value + "' is not a level index from 0 to " + std::to_string(kLevelCount - 1) +
                    " or all";
            return false;
        }
        o.target = value;
    } else if (flag == "--solve-out") {
        if (value.empty()) {
            error = "--solve-out needs a non-empty value";
            return false;
        }
        o.outDir = value;
    } else if (flag == "--solve-seconds") {
        // The search's clock counts nanoseconds in 64 bits: a bound far past what it can reach
        // came back at once as a bound reached. A billion seconds (31 years) it can honour.
        if (!wholeNumber(value, n) || n == 0 || n > kMaxSeconds) {
            error = "--solve-seconds: '" + value + "' is not a whole number of seconds from 1 to " +
                    std::to_string(kMaxSeconds);
            return false;
        }
        o.seconds = static_cast<double>(n);
    } else if (flag == "--solve-frames") {
        if (!wholeNumber(value, n) || n == 0) {
            error = "--solve-frames: '" + value + "' is not a whole number of frames above 0";
            return false;
        }
        o.frames = n;
    } else if (flag == "--pace") {
        // The paces a player can choose, and any between: the windows grow as the game slows.
        if (!wholeNumber(value, n) || n < 50 || n > 100) {
            error = "--pace: '" + value + "' is not a percent of the game's speed from 50 to 100";
            return false;
        }
        o.pace = static_cast<int>(n);
    } else if (flag == "-j") {
        if (!wholeNumber(value, n) || n == 0 || n > 1024) {
            error = "-j: '" + value + "' is not a number of levels from 1 to 1024";
            return false;
        }
        o.jobs = static_cast<unsigned>(n);
    }
    return true;
}

bool checkSolveOptions(const host::Options& o, std::string& error) {
    // Solutions are replayed by the plain headless run at its seed, and at the size they were
    // found at, which their header names.
    const host::Options plain;
    const char* refused = o.launch.level != -1    ? "--level"
                          : o.seed != plain.seed  ? "--seed"
                          : o.frames != plain.frames ? "--frames"
                          : o.launch.menu         ? "--menu"
                          : !o.launch.prefs.empty() ? "--pref"
                          : !o.dataDir.empty()    ? "--data-dir"
                          : !o.inputFile.empty()  ? "--input"
                          : !o.dumpFile.empty()   ? "--dump"
                          : !o.screenshots.empty() ? "--screenshot"
                          : !o.recordFile.empty() ? "--record"
                          : o.fullscreen          ? "--fullscreen"
                                                  : nullptr;
    if (refused) {
        error = std::string(refused) + " cannot be used with --solve";
        return false;
    }
    if (!o.solve.active()) {
        error = "--solve-out, --solve-seconds, --solve-frames, --pace and -j need --solve";
        return false;
    }
    return true;
}

} // namespace host
