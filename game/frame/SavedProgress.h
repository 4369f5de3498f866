#pragma once
// Progress that another copy of the game saved while this one ran. In a browser every tab
// reads the browser's storage once, as it starts, and writes its whole settings file back
// over it with each save: a tab that kept an older "completed" would take back levels the
// player won in another tab since. Before each save the page hands this copy the file as the
// storage holds it now, and the larger "completed" is kept.
#include <string>

namespace game {

// The "completed" stored in the settings file at path, or -1 when the file cannot be read,
// holds none, or holds one the game would never write.
int completedInFile(const std::string& path);

// Raises this copy's "completed" to the one in the settings file at otherPath when that one is
// larger, and writes the store at once. True when it rose.
bool keepLargerCompleted(const std::string& otherPath);

// The font the language stored in the settings file at path draws with (the default
// language's when none is stored or the file cannot be read), to fetch before the game starts.
std::string storedLanguageFont(const std::string& path);

} // namespace game
