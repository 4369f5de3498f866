// vellora: the game in a window, or a headless scripted run (see --help).
#include <cstdio>
#include <string>

#include "desktop/HeadlessRun.h"
#include "desktop/Options.h"
#include "desktop/WindowRun.h"
#include "desktop/solver/SolveRun.h"

int main(int argc, char** argv) {
    desktop::Options options;
    std::string error;
    switch (desktop::parseOptions(argc, argv, options, error)) {
    case desktop::ParseResult::Help: std::fputs(desktop::helpText("vellora").c_str(), stdout); return 0;
    case desktop::ParseResult::Error: std::fprintf(stderr, "vellora: %s\n", error.c_str()); return 2;
    case desktop::ParseResult::Run: break;
    }
    if (options.solve.active())
        return solver::runSolve(options);
    return options.headless ? desktop::runHeadless(options) : desktop::runWindow(options);
}
