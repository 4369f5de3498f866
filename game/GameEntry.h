#pragma once
// What the desktop host needs from the game: the application object for a launch, and the
// "game" section of a headless run's dump.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/Application.h"

namespace game {

struct LaunchOptions {
    // --pref KEY=VALUE, stored through the preferences store before start-up.
    std::vector<std::pair<std::string, std::string>> prefs;
    int level = -1;    // --level INDEX: skip the loading scene and open that level
    bool menu = false; // --menu: skip the loading scene and open the main menu
};

std::unique_ptr<engine::Application> createApplication(const LaunchOptions& options);

// A level is being played: its screen is the running one, with neither the pause bar nor the
// rating offer over it. The desktop keeps the screen saver away only then.
bool isLevelInPlay();

// How far the player has come (the furthest level unlocked): a host that cannot save tells
// whether a run made progress that is lost.
int levelProgress();

// Fills out with the game's state (an object) for the dump.
void dumpGame(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc);

} // namespace game
