#pragma once

namespace game {

// Registers the dump's "pause" and "rate" sections (once; later calls do nothing).
void registerPlayDumpSections();

} // namespace game
