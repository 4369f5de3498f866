#pragma once
// The dump's "game" object is made of sections ("level", "pause", "rate", "menu", ...).
// An area registers the writer of its section the first time it is used; dumpGame() calls
// every registered writer in name order.
#include <functional>
#include <map>
#include <string>

#include <rapidjson/document.h>

namespace game {

using DumpWriter = std::function<void(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc)>;

// Replaces any writer of the same name.
void registerDumpSection(const std::string& name, DumpWriter writer);
const std::map<std::string, DumpWriter>& dumpSections();

} // namespace game
