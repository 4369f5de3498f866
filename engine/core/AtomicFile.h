#pragma once
// Files that must survive a crash or a power cut mid-write: the whole text goes to a
// temporary file beside the target, is synced, and is renamed over it; the folder is
// synced so the rename itself is durable. A reader sees the old file or the new one.
#include <string>

namespace engine {

// False (and the old file untouched, the temporary removed) when any step fails; errorOut
// says which.
bool writeFileAtomically(const std::string& path, const std::string& data, std::string* errorOut = nullptr);

// Temporary files are "<path>.tmp-XXXXXX", unique to each write, so two programs saving the
// same file never write into one temporary. This is their common prefix ("<path>.tmp").
std::string atomicTempPath(const std::string& path);
// Removes the temporary files that writes cut short left beside path.
void removeTornWrites(const std::string& path);

// Moves an unreadable file to "<path>.corrupt-<unix time>", numbered when that is taken,
// never over an earlier one. Returns the new name, or "" when the move failed.
std::string setFileAside(const std::string& path);

} // namespace engine
