/*
 * Reports the key focus to the dump, asking the running game scene first and the main menu only
 * when there is none; with neither, both strings are empty and "shown" is false.
 */
#include "game/FocusDump.h"

#include "game/DumpRegistry.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Settings.h"
#include "game/play/GameScene.h"
#include "game/play/PauseLayer.h"
#include "game/play/RateLayer.h"

namespace game {

namespace {
void writeFocus(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) {
    out.SetObject();
    const char* screen = "";
    KeyFocus* focus = nullptr;
    if (GameScene* scene = GameScene::getRunning()) {
        focus = scene->keyFocus();
        // The focus is recognised by address: the pause layer's own object means "pause", and any
        // other non-null focus is reported as "rate".
        if (focus) screen = focus == &scene->getPause()->getFocus() ? "pause" : "rate";
    } else if (MainMenu* menu = MainMenu::current()) {
        Settings* settings = menu->getSettings();
        focus = settings ? &settings->getFocus() : &menu->getFocus();
        screen = settings ? "settings" : "menu";
    }
    // StringRef keeps only the pointer, which is enough for a literal; the item's name is copied
    // through the allocator.
    out.AddMember("screen", rapidjson::StringRef(screen), alloc);
    out.AddMember("item", rapidjson::Value(focus ? focus->focusedName().c_str() : "", alloc), alloc);
    out.AddMember("shown", focus != nullptr && focus->isShown(), alloc);
}
} // namespace

void registerFocusDump() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerDumpSection("focus", writeFocus);
}

} // namespace game
