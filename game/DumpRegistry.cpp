/*
 * Keeps the section writers in one map, built on first use so that registration never meets an
 * unconstructed map.
 */
#include "game/DumpRegistry.h"

namespace game {

static std::map<std::string, DumpWriter>& sections() {
    static std::map<std::string, DumpWriter> s;
    return s;
}

void registerDumpSection(const std::string& name, DumpWriter writer) { sections()[name] = std::move(writer); }

const std::map<std::string, DumpWriter>& dumpSections() { return sections(); }

} // namespace game
