/*
 * Writes the main menu's present state into a JSON section named "menu", reading it from the live
 * nodes rather than from a stored copy. The values come from the menu, its season pages and, when
 * open, the settings panel with its account part and leaderboards card. For a part that isn't
 * there, its members are false or 0, or are left out.
 */
#include "game/menus/MenuDump.h"

#include "game/DumpRegistry.h"
#include "game/FocusDump.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SeasonsPagesController.h"
#include "game/menus/AccountOptions.h"
#include "game/menus/LeaderboardsPanel.h"
#include "game/menus/Settings.h"
#include "game/toolkit/LumButton.h"

namespace game {

namespace {
void writeMenu(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) {
    out.SetObject();
    MainMenu* menu = MainMenu::current();
    out.AddMember("shown", menu != nullptr, alloc);
    // Without a menu on screen the section holds only "shown": false, so a reader must check that
    // before looking for other members.
    if (!menu) return;
    SeasonsPagesController* pages = menu->getSeasonsPages();
    out.AddMember("page", pages->getCurrentPage(), alloc);
    out.AddMember("level", pages->getCurrentLevel(), alloc);
    rapidjson::Value circles(rapidjson::kArrayType);
    for (const auto& c : pages->getCircles()) {
        rapidjson::Value circle(rapidjson::kObjectType);
        circle.AddMember("level", c.level, alloc);
        circle.AddMember("state", c.state, alloc);
        circles.PushBack(circle, alloc);
    }
    // AddMember moves the array into out and leaves circles null, so the array has to be complete
    // by now.
    out.AddMember("circles", circles, alloc);
    LumButton* left = menu->getLeftArrow();
    LumButton* right = menu->getRightArrow();
    out.AddMember("leftArrowActive", left && left->isActive(), alloc);
    out.AddMember("rightArrowActive", right && right->isActive(), alloc);
    out.AddMember("leftArrowOpacity", left ? int(left->getContentSprite()->getOpacity()) : 0, alloc);
    out.AddMember("rightArrowOpacity", right ? int(right->getContentSprite()->getOpacity()) : 0, alloc);
    Settings* settings = menu->getSettings();
    out.AddMember("settingsOpen", settings != nullptr, alloc);
    out.AddMember("settingsClosing", settings != nullptr && settings->isClosing(), alloc);
    out.AddMember("leaderboardsOpen", settings != nullptr && settings->isLeaderboardsOpen(), alloc);
    // The account's part of the settings, with a games server.
    if (const AccountOptions* account = settings ? settings->getAccountOptions() : nullptr) {
        rapidjson::Value a(rapidjson::kObjectType);
        // textOf() and message() return temporary strings, so their characters are copied into the
        // allocator; a bare pointer would dangle once the statement ends.
        a.AddMember("name", rapidjson::Value(account->textOf("name").c_str(), alloc), alloc);
        a.AddMember("message", rapidjson::Value(account->message().c_str(), alloc), alloc);
        a.AddMember("typing", account->isTyping(), alloc);
        out.AddMember("account", a, alloc);
    }
    // What the card says, while it is open (a games server's board among it).
    if (settings != nullptr && settings->isLeaderboardsOpen()) {
        rapidjson::Value lines(rapidjson::kArrayType);
        for (const std::string& line : settings->getLeaderboards()->getLines())
            lines.PushBack(rapidjson::Value(line.c_str(), alloc), alloc);
        out.AddMember("leaderboards", lines, alloc);
    }
    // The label outlives its flash, so its existence alone proves nothing; the message counts as
    // shown only while the tagged action is on it.
    const engine::Label* message = settings ? settings->getNoInternetLabel() : nullptr;
    out.AddMember("noInternetShown",
                  message != nullptr && message->getActionByTag(Settings::kNoInternetActionTag) != nullptr, alloc);
}
} // namespace

// Later calls do nothing, so the sections are registered once per run.
void registerMenuDump() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerDumpSection("menu", writeMenu);
    registerFocusDump();
}

} // namespace game
