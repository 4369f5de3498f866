/*
 * Writes the key focus of the current screen into the dump, with an empty item and shown false
 * when there is none.
 */
#include "game/FocusDump.h"

#include <string>

#include "game/DumpRegistry.h"
#include "game/access/Scanner.h"
#include "game/toolkit/KeyFocus.h"

namespace game {

namespace {
void writeFocus(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) {
    out.SetObject();
    std::string screen;
    KeyFocus* focus = Scanner::screenFocus(&screen);
    // Passing the allocator makes the value copy the text, which must outlive this function's
    // local string.
    out.AddMember("screen", rapidjson::Value(screen.c_str(), alloc), alloc);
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
