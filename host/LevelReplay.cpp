#include "host/LevelReplay.h"

#include <SDL.h>

#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/TextureCache.h"
#include "game/frame/GameDirector.h"
#include "host/Host.h"
#include "host/LevelWatch.h"
#include "host/Options.h"

namespace host {

std::string claimProblem(const LevelClaim& claim, const ReplayBounds& bounds) {
    if (claim.level < 0 || claim.level >= kLevelCount)
        return "there is no level " + std::to_string(claim.level) + " (levels go from 0 to " +
               std::to_string(kLevelCount - 1) + ")";
    if (claim.width < 1 || claim.height < 1 || claim.width > bounds.maxSide || claim.height > bounds.maxSide)
        return "the screen size " + std::to_string(claim.width) + "x" + std::to_string(claim.height) +
               " is out of range (1 to " + std::to_string(bounds.maxSide) + " pixels a side)";
    if (claim.events.empty())
        return "the script has no input";
    if (claim.events.back().frame > bounds.lastEventFrame)
        return "the script's input goes past frame " + std::to_string(bounds.lastEventFrame);
    return "";
}

ReplayOutcome replayLevel(const LevelClaim& claim, const ReplayBounds& bounds, const std::string& dataDir) {
    ReplayOutcome out;
    if (std::string problem = claimProblem(claim, bounds); !problem.empty()) {
        out.verdict = Verdict::Refused;
        out.reason = problem;
        return out;
    }
    Options options;
    options.headless = true;
    options.width = claim.width;
    options.height = claim.height;
    options.seed = claim.seed;
    options.dataDir = dataDir;
    options.launch.level = claim.level;
    // Nothing is drawn: the pictures are read for their sizes alone.
    engine::TextureCache::setPixelsWanted(false);
    // The watch reads what the game tells its services.
    engine::CallLog::instance().clear();
    engine::CallLog::instance().setEnabled(true);
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        out.reason = std::string("cannot start SDL: ") + SDL_GetError();
        return out;
    }
    Host host(options);
    if (host.launch() != Host::Launch::Ok) {
        out.reason = "the level could not be opened";
    } else {
        auto* director = engine::Director::getInstance();
        LevelWatch watch;
        watch.start();
        const unsigned long frames = claim.events.back().frame + bounds.framesAfterLastEvent;
        size_t next = 0;
        // As a headless run plays a script: frame f's input in order, then the frame; in the
        // background frames are counted but the game stands still.
        for (unsigned long f = 0; f < frames && !director->hasEnded(); ++f) {
            for (; next < claim.events.size() && claim.events[next].frame == f; ++next) {
                host.dispatch(claim.events[next]);
                watch.poll();
            }
            if (director->isAnimating())
                director->mainLoop(false);
            else
                director->countIdleFrame();
            watch.poll();
            out.frames = f + 1;
            if (watch.failed() || watch.completed())
                break;
        }
        // A fresh folder starts at 0 and completing the claimed level stores its number: a
        // completion of some other level the input reached through the menus is no win of it.
        const bool won = watch.completed() && !watch.failed() &&
                         game::GameDirector::getInstance()->getLevelCompleted() >= claim.level + 1;
        out.verdict = won ? Verdict::Won : Verdict::Lost;
        out.reason = won              ? ""
                     : watch.failed() ? "an attempt failed before the level was completed"
                                      : "the level was not completed";
    }
    host.shutdown();
    engine::CallLog::instance().clear();
    SDL_Quit();
    return out;
}

} // namespace host
