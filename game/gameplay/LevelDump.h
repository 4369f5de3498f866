#pragma once
// The dump's "level" section: the running level's players, aims and paths.
#include <rapidjson/document.h>

namespace game {

class Level;

// Registers the section (once; later calls do nothing).
void registerLevelDump();
void writeLevelDump(const Level* level, rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc);

} // namespace game
