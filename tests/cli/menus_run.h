#pragma once
// Runs the headless program on the main menu and reads back its dump.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

namespace menus_cli {

struct MenuRun {
    int frames = 240;
    std::vector<std::string> prefs; // "completed=20"
    std::string script;             // input script text (window pixels, y down)
    bool menu = true;
    std::vector<std::pair<std::string, std::string>> env; // extra environment for the program
};

struct MenuResult {
    int exitCode = -1;
    rapidjson::Document dump;
    // The dump's game.menu object (null when missing).
    const rapidjson::Value* menu() const;
    // The circle's state of a level, or -1.
    int circleState(int level) const;
    // A member of the dump's "game" object as an int (-1 when missing).
    int gameInt(const char* name) const;
    // Events of one service and call, in order.
    std::vector<const rapidjson::Value*> events(const std::string& service, const std::string& call) const;
};

// Each run gets its own data folder; the result owns the parsed dump.
MenuResult runMenu(const MenuRun& run);

} // namespace menus_cli
