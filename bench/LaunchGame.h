#pragma once
// The game launched in a benchmark as the headless host launches it: seed 1, a frame of the
// given size, the build's resources and a data folder of its own.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"
#include "game/GameEntry.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace bench {

inline std::unique_ptr<engine::Application> launchGame(int width, int height, const game::LaunchOptions& options) {
    engine::Random::seed(1);
    auto* director = engine::Director::getInstance();
    director->setFrameSize({static_cast<float>(width), static_cast<float>(height)});
    director->createView("Vellora");
    engine::FileUtils::getInstance()->setResourceRoot(VELLORA_RESOURCES);
    std::string dir = (std::filesystem::temp_directory_path() / "vellora-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    engine::KeyValueStore::getInstance()->open(dir);
    services::Analytics::install(services::makeRecordingAnalytics());
    services::GamesService::install(services::makeLocalGamesService(""));
    auto app = game::createApplication(options);
    if (!app || !app->applicationDidFinishLaunching()) std::abort();
    return app;
}

} // namespace bench
