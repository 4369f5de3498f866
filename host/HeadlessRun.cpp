#include "host/HeadlessRun.h"

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <SDL.h>

#include "host/DumpWriter.h"
#include "host/Host.h"
#include "host/InputScript.h"
#include "host/OutputFile.h"
#include "host/ScreenShape.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/KeyValueStore.h"
#include "engine/render/SdlBackend.h"

namespace host {

namespace {

// Ten seconds: long enough for a last shot to land and its level to report.
constexpr unsigned long kFramesAfterScript = 600;
// Frame f: the script's events of f in file order, then the frame itself, then its pictures.
int runFrames(const Options& options, const std::vector<InputEvent>& script, Host& host, engine::SdlBackend* backend,
              unsigned long& framesRun) {
    auto* director = engine::Director::getInstance();
    int status = 0;
    size_t next = 0;
    for (unsigned long f = 0; f < options.frames; ++f) {
        if (director->hasEnded())
            break;
        // SIGTERM or SIGINT: what was played is saved, but the run did not do what it was
        // asked, and a caller must not take it for a finished one.
        if (SDL_QuitRequested()) {
            std::fprintf(stderr, "vellora: stopped by a signal after %lu of %lu frames\n", f, options.frames);
            return 1;
        }
        for (; next < script.size() && script[next].frame == f; ++next)
            host.dispatch(script[next]);
        bool shotDue = false;
        for (const auto& s : options.screenshots)
            shotDue = shotDue || s.frame == f;
        // In the background the game's clock stands still, but frames are still counted, as
        // a window counts them, so a recorded play replays frame for frame.
        if (director->isAnimating()) {
            director->mainLoop(shotDue);
        } else {
            director->countIdleFrame();
            if (shotDue) {
                director->visitScene();
                backend->draw(director->getRenderer(), engine::Color3B::BLACK);
            }
        }
        host.afterFrame();
        framesRun = f + 1;
        for (const auto& s : options.screenshots) {
            std::string error;
            if (s.frame == f && !backend->savePng(s.file, &error)) {
                std::fprintf(stderr, "vellora: cannot save the screenshot %s: %s\n", engine::shownPath(s.file).c_str(),
                             error.c_str());
                status = 1;
            }
        }
    }
    return status;
}
} // namespace

int runHeadless(const Options& given) {
    Options options = given;
    // The script is checked whole before anything runs, so a typo costs no run.
    std::vector<InputEvent> script;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!loadInputScript(options.inputFile, script, error)) {
            std::fprintf(stderr, "vellora: %s\n", error.c_str());
            return 2;
        }
    }
    // Without --frames a script plays out: the run lasts until well after its last event, so
    // a replay that ends in a win is seen to win.
    if (!options.framesGiven && !script.empty())
        options.frames = std::max(options.frames, script.back().frame + kFramesAfterScript);
    for (const auto& s : options.screenshots)
        if (s.frame >= options.frames) {
            std::fprintf(stderr, "vellora: --screenshot: frame %lu is past the last frame (%lu frames run)\n", s.frame,
                         options.frames);
            return 2;
        }
    // The data folder is the run's to make, and an output may be asked for inside it.
    if (!options.dumpFile.empty() || !options.screenshots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(
            options.dataDir.empty() ? engine::KeyValueStore::defaultDataDir() : options.dataDir, ec);
    }
    for (const auto& s : options.screenshots)
        if (std::string problem = outputProblem(s.file); !problem.empty()) {
            std::fprintf(stderr, "vellora: --screenshot: %s %s; give the path of a PNG file to write\n",
                         engine::shownPath(s.file).c_str(), problem.c_str());
            return 2;
        }
    // The dump too: a pipe there would hang the run at its end, holding the data folder.
    if (!options.dumpFile.empty())
        if (std::string problem = outputProblem(options.dumpFile); !problem.empty()) {
            std::fprintf(stderr, "vellora: --dump: %s %s; give the path of a JSON file to write\n",
                         engine::shownPath(options.dumpFile).c_str(), problem.c_str());
            return 2;
        }
    // The record of service calls is kept for the dump alone.
    engine::CallLog::instance().setEnabled(!options.dumpFile.empty());

    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vellora: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    auto* director = engine::Director::getInstance();
    std::unique_ptr<engine::SdlBackend> backend;
    if (!options.screenshots.empty()) {
        // The game's frame is drawn; a screen of a shape the levels are not made for gets it
        // between bars in its screenshots.
        const ScreenShape shape = screenShapeFor(options.width, options.height);
        backend = engine::SdlBackend::createSoftware(shape.width, shape.height);
        if (!backend) {
            std::fprintf(stderr, "vellora: cannot make a %dx%d picture: %s\n", shape.width, shape.height,
                         SDL_GetError());
            SDL_Quit();
            return 1;
        }
        if (shape.barred)
            backend->setCanvas(options.width, options.height, static_cast<int>(shape.fit.left),
                               static_cast<int>(shape.fit.top));
        director->setRenderBackend(backend.get());
    }

    Host host(options);
    int status = 0;
    if (auto launched = host.launch(); launched != Host::Launch::Ok) {
        status = Host::exitStatus(launched);
    } else {
        unsigned long framesRun = 0;
        status = runFrames(options, script, host, backend.get(), framesRun);
        for (const auto& s : options.screenshots)
            if (status == 0 && s.frame >= framesRun) {
                std::fprintf(stderr, "vellora: no screenshot %s: the game ended after %lu frames\n", s.file.c_str(),
                             framesRun);
                status = 1;
            }
        std::string error;
        if (!options.dumpFile.empty() && !writeDump(options.dumpFile, framesRun, error)) {
            std::fprintf(stderr, "vellora: cannot write the dump %s: %s\n", engine::shownPath(options.dumpFile).c_str(),
                         error.c_str());
            status = 1;
        }
    }
    // A run that leaves its progress unsaved has not done what it was asked.
    if (std::string lost = host.shutdown(); !lost.empty()) {
        std::fprintf(stderr, "vellora: not saved: %s\n", lost.c_str());
        status = status == 0 ? 1 : status;
    }
    director->setRenderBackend(nullptr);
    SDL_Quit();
    return status;
}

} // namespace host
