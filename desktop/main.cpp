// vellora: the game in a window, or a headless scripted run (see --help).
#include <cstdio>
#include <string>

#ifndef __EMSCRIPTEN__
#include "desktop/CurlTransport.h"
#include "desktop/SpeechDispatcher.h"
#endif
#include "host/HeadlessRun.h"
#include "desktop/Monkey.h"
#include "host/Options.h"
#include "desktop/WindowRun.h"
#include "solver/SolveRun.h"
#include "engine/base/Log.h"
#include "engine/core/Speech.h"

int main(int argc, char** argv) {
    host::Options options;
    std::string error;
    switch (host::parseOptions(argc, argv, options, error)) {
    case host::ParseResult::Help: std::fputs(host::helpText("vellora").c_str(), stdout); return 0;
    case host::ParseResult::Version: std::puts("vellora " VELLORA_VERSION); return 0;
    case host::ParseResult::Error:
        // One line: what is wrong, and where to look for the right way.
        std::fprintf(stderr, "vellora: %s (see vellora --help)\n", error.c_str());
        return 2;
    case host::ParseResult::Run: break;
    }
    engine::setLogVerbose(options.verbose);
#ifndef __EMSCRIPTEN__
    host::setTransportFactory(desktop::makeCurlTransport);
#endif
    if (options.monkey > 0)
        return desktop::runMonkey(options, argv);
    if (options.solve.active())
        return solver::runSolve(options);
#ifndef __EMSCRIPTEN__
    // Only a window speaks aloud; a headless run notes what it would have said in its dump.
    if (!options.headless) engine::Speech::setConnector(desktop::makeSpeechDispatcherVoice);
#endif
    return options.headless ? host::runHeadless(options) : desktop::runWindow(options);
}
