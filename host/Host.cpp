#include "host/Host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/AudioEngine.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Platform.h"
#include "game/GameEntry.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

#ifndef VELLORA_RESOURCES_REL
#define VELLORA_RESOURCES_REL "../share/vellora/Resources"
#endif

namespace fs = std::filesystem;

namespace {
// How long the end of a run waits for the games server to take what waits.
constexpr double kGamesServerSeconds = 5;
} // namespace

namespace host {

namespace {
fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}
} // namespace

std::string findResourceRoot(std::string* lookedIn) {
    std::error_code ec;
    std::string looked;
    if (const char* env = std::getenv("VELLORA_RESOURCES"); env && env[0]) {
        if (fs::is_directory(env, ec))
            return env;
        looked = std::string(env) + " (VELLORA_RESOURCES), ";
    }
    fs::path dir = executableDir();
    const fs::path candidates[] = {dir / "Resources", (dir / VELLORA_RESOURCES_REL).lexically_normal()};
    for (const fs::path& candidate : candidates)
        if (fs::is_directory(candidate, ec))
            return fs::weakly_canonical(candidate, ec).string();
    if (lookedIn)
        *lookedIn = looked + candidates[0].string() + " and " + candidates[1].string();
    return "";
}

Host::Launch Host::lockDataDir() {
    const std::string dataDir =
        options_.dataDir.empty() ? engine::KeyValueStore::defaultDataDir() : options_.dataDir;
    lockTaken_ = true;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    saving_ = true;
    const std::string shown = engine::shownPath(dataDir);
    switch (lock_.acquire(dataDir)) {
    case engine::FolderLock::Result::Held:
        if (!lock_.why().empty())
            engine::log("vellora: in " + shown + ", " + lock_.why());
        break;
    case engine::FolderLock::Result::Taken:
        whyNotSaving_ = "another copy of the game is running on " + shown;
        if (!options_.headless) {
            taken_ = true;
            if (!quietWhenTaken_) engine::log("vellora: " + whyNotSaving_ + "; close it first");
            return Launch::Failed;
        }
        engine::log("vellora: " + whyNotSaving_ + "; this run saves nothing");
        saving_ = false;
        break;
    case engine::FolderLock::Result::Unavailable:
        // Without the lock another copy could be saving over this one: save nothing.
        whyNotSaving_ = "the data folder " + shown + " cannot be locked";
        if (!options_.headless) {
            engine::log("vellora: cannot lock the data folder " + shown + ": " + lock_.why() +
                        "; choose another folder with --data-dir");
            return Launch::Failed;
        }
        engine::log("vellora: cannot lock the data folder " + shown + ": " + lock_.why() + "; this run saves nothing");
        saving_ = false;
        break;
    }
    return Launch::Ok;
}

Host::Launch Host::launch() {
    engine::Random::seed(options_.seed);
    auto* director = engine::Director::getInstance();
    shape_ = screenShapeFor(options_.width, options_.height);
    if (!options_.framed) engine::logInfo(shape_.describe());
    director->setFrameSize(engine::Size(static_cast<float>(shape_.width), static_cast<float>(shape_.height)));
    director->createView("Vellora");

    std::string lookedIn;
    std::string resources = findResourceRoot(&lookedIn);
    if (resources.empty())
        engine::log("vellora: cannot find the Resources folder (looked in " + lookedIn +
                    "; set VELLORA_RESOURCES); pictures and sounds will be missing");
    engine::FileUtils::getInstance()->setResourceRoot(resources);

    std::string dataDir = options_.dataDir.empty() ? engine::KeyValueStore::defaultDataDir() : options_.dataDir;
    auto* store = engine::KeyValueStore::getInstance();
    // The lock first: until it is held, the files in the folder may be another copy's.
    if (!lockTaken_ && lockDataDir() != Launch::Ok) return Launch::Failed;
    const bool saving = saving_;
    bool haveDataDir = store->open(dataDir, saving);
    // The director flushes the store at the end of every frame: what a frame wrote is on disk
    // before the next frame starts.

    if (haveDataDir) {
        services::Analytics::install(saving ? services::makeFileAnalytics((fs::path(dataDir) / "analytics.jsonl").string())
                                            : services::makeRecordingAnalytics());
        services::GamesService::install(
            services::makeLocalGamesService((fs::path(dataDir) / "games.json").string(), saving));
        startGamesServer(dataDir, saving);
    } else {
        services::Analytics::install(services::makeRecordingAnalytics());
        services::GamesService::install(services::makeLocalGamesService(""));
    }
    // A scripted run must not open browser windows on the machine it runs on.
    engine::setOpenURLEnabled(!options_.headless);

    app_ = game::createApplication(options_.launch);
    if (!app_)
        return Launch::BadOptions; // the game said why
    if (!app_->applicationDidFinishLaunching()) {
        engine::log("vellora: the game did not launch");
        return Launch::Failed;
    }
    // A run that saves nothing must still say, at its end, whether that lost anything.
    if (!saving || !lock_.held())
        progressAtLaunch_ = game::levelProgress();
    recorder_.start();
    return Launch::Ok;
}

namespace {
// The games server chosen with --games-server, kept in the data folder for later runs.
std::string keptGamesServer(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document d;
    d.Parse(text.str().c_str());
    if (!d.IsObject() || !d.HasMember("url") || !d["url"].IsString()) return "";
    const std::string url = d["url"].GetString();
    return serverUrlProblem(url).empty() ? url : "";
}
} // namespace

void Host::startGamesServer(const std::string& dataDir, bool saving) {
    const fs::path file = fs::path(dataDir) / "games-server.json";
    std::string url = options_.gamesServer;
    if (url == "off") {
        std::error_code ec;
        if (saving) fs::remove(file, ec);
        return;
    }
    if (url.empty()) {
        url = keptGamesServer(file);
    } else if (saving) {
        rapidjson::StringBuffer b;
        rapidjson::Writer<rapidjson::StringBuffer> w(b);
        w.StartObject();
        w.Key("url");
        w.String(url.c_str());
        w.EndObject();
        std::string why;
        if (!engine::writeFileAtomically(file.string(), b.GetString(), &why))
            engine::log("vellora: cannot keep the games server's address: " + why);
    }
    if (url.empty()) return;
    if (!haveTransport()) {
        engine::logOnce("vellora: this build cannot reach a games server; the scores stay on this machine");
        return;
    }
    client_ = std::make_unique<GamesClient>(url, dataDir, saving, options_.linkCode);
    services::GamesService::install(makeServerGamesService(
        services::makeLocalGamesService((fs::path(dataDir) / "games.json").string(), saving), *client_, recorder_,
        options_.width, options_.height, options_.seed));
}

// Progress follows the player: what the server verified counts here too, and "completed"
// never falls.
void Host::takeRemoteProgress() {
    if (!client_ || !app_) return;
    const int remote = std::min(client_->remoteCompleted(), game::GameDirector::kLevelCount);
    auto prefs = game::QxUserDefault::getInstance();
    if (remote > prefs->getIntegerForKey("completed", 0)) prefs->setIntegerForKey("completed", remote);
}

void Host::afterFrame() {
    if (!client_) return;
    recorder_.afterFrame();
    client_->pump();
    takeRemoteProgress();
    for (const std::string& line : client_->takeMessages()) engine::log(line);
}

std::string Host::shutdown() {
    // The server has a few seconds for what waits; the rest stays queued for the next run.
    if (client_) {
        client_->finish(kGamesServerSeconds);
        takeRemoteProgress();
        for (const std::string& line : client_->takeMessages()) engine::log(line);
    }
    recorder_.stop();
    // Whatever is still unsaved gets a last try, while the lock is held.
    std::vector<std::string> lost;
    auto* store = engine::KeyValueStore::getInstance();
    if (!store->readError().empty())
        lost.push_back("the progress and settings (" + store->readError() + ")");
    else if (!store->flush())
        lost.push_back("the progress and settings (" + engine::shownPath(store->filePath()) + ": " +
                       store->saveError() + ")");
    if (progressAtLaunch_ >= 0 && app_ && game::levelProgress() > progressAtLaunch_)
        lost.push_back("the levels won in this run (" +
                       (whyNotSaving_.empty() ? std::string("the data folder cannot be used") : whyNotSaving_) + ")");
    progressAtLaunch_ = -1;
    store->close();
    if (std::string games = services::GamesService::get()->flush(); !games.empty())
        lost.push_back(games);
    if (std::string events = services::Analytics::get()->flush(); !events.empty())
        lost.push_back(events);
    services::Analytics::install(nullptr);
    services::GamesService::install(nullptr);
    client_.reset();
    lock_.release();
    std::string said;
    for (const std::string& what : lost)
        said += (said.empty() ? "" : "; ") + what;
    return said;
}

void Host::dispatch(const InputEvent& e, int finger) {
    if (client_) recorder_.record(e);
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    // Scripts and windows count y down from the top; the game counts it up from the bottom,
    // in its own frame between the bars.
    const engine::Vec2 onFrame = shape_.fit.toPicture(e.x, e.y);
    engine::Vec2 at(onFrame.x, static_cast<float>(shape_.height) - onFrame.y);
    using Kind = InputEvent::Kind;
    switch (e.kind) {
    case Kind::Down: events->touchBegan(finger, at, e.force, e.maxForce); break;
    case Kind::Move: events->touchMoved(finger, at, e.force, e.maxForce); break;
    case Kind::Up: events->touchEnded(finger, at); break;
    case Kind::Cancel: events->touchCancelled(-1); break;
    case Kind::KeyBack: events->keyReleased(engine::KeyCode::Back); break;
    case Kind::KeyMenu: events->keyReleased(engine::KeyCode::Menu); break;
    case Kind::KeyTapDown: events->keyPressed(engine::KeyCode::Select); break;
    case Kind::KeyTapUp: events->keyReleased(engine::KeyCode::Select); break;
    case Kind::KeyLeft: events->keyPressed(engine::KeyCode::Left); break;
    case Kind::KeyRight: events->keyPressed(engine::KeyCode::Right); break;
    case Kind::KeyUp: events->keyPressed(engine::KeyCode::Up); break;
    case Kind::KeyDown: events->keyPressed(engine::KeyCode::Down); break;
    case Kind::Hover: events->pointerMoved(); break;
    case Kind::Background:
        if (!background_ && app_) {
            background_ = true;
            app_->applicationDidEnterBackground();
            // As a phone's system does with an app it no longer shows: its sound stops too,
            // and nothing is decoded or mixed for nobody.
            engine::AudioEngine::getInstance()->pauseDevice();
        }
        break;
    case Kind::Foreground:
        if (background_ && app_) {
            background_ = false;
            engine::AudioEngine::getInstance()->resumeDevice();
            app_->applicationWillEnterForeground();
        }
        break;
    }
}

} // namespace host
