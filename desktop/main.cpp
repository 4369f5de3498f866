// vellora: the game in a window, or a headless scripted run (see --help).
#include <cstdio>
#include <string>

#include "desktop/HeadlessRun.h"
#include "desktop/Monkey.h"
#include "desktop/Options.h"
#include "desktop/WindowRun.h"
#include "desktop/solver/SolveRun.h"
#include "engine/base/Log.h"

int main(int argc, char** argv) {
    desktop::Options options;
    std::string error;
    switch (desktop::parseOptions(argc, argv, options, error)) {
    case desktop::ParseResult::Help: std::fputs(desktop::helpText("vellora").c_str(), stdout); return 0;
    case desktop::ParseResult::Version: std::puts("vellora " VELLORA_VERSION); return 0;
    case desktop::ParseResult::Error:
        // One line: what is wrong, and where to look for the right way.
        std::fprintf(stderr, "vellora: %s (see vellora --help)\n", error.c_str());
        return 2;
    case desktop::ParseResult::Run: break;
    }
    engine::setLogVerbose(options.verbose);
    if (options.monkey > 0)
        return desktop::runMonkey(options, argv);
    if (options.solve.active())
        return solver::runSolve(options);
    return options.headless ? desktop::runHeadless(options) : desktop::runWindow(options);
}
