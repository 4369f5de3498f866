#pragma once
// Files that must survive a crash or a power cut mid-write: the whole text goes to a
// temporary file beside the target, is synced, and is renamed over it; the folder is
// synced so the rename itself is durable. A reader sees the old file or the new one.
#include <cstddef>
#include <string>

#include <sys/types.h>

namespace engine {

// False when any step fails, errorOut saying which; the file is then the old one, or (when
// only the sync of the folder failed) the new one whole, and the temporary is removed. A
// call interrupted by a signal is made again. mode: the new file's permissions.
bool writeFileAtomically(const std::string& path, const std::string& data, std::string* errorOut = nullptr,
                         mode_t mode = 0600);
// Appends data to a log the game keeps (created 0600 when missing): the file then holds its
// old text and all of data, or, when this returns false, its old text alone (a write that
// fails part-way is cut back off). Only a regular file is written. Not synced: a crash of the
// game loses nothing written, a power cut may lose the last lines.
bool appendToFile(const std::string& path, const std::string& data, std::string* errorOut = nullptr);

// How many files writeFileAtomically has written since the program started: a host that also
// keeps the data folder elsewhere (the browser copies it into its own storage) looks for a
// change after each frame.
unsigned long atomicWriteCount();

// Temporary files are "<path>.tmp-XXXXXX", unique to each write, so two programs saving the
// same file never write into one temporary. This is their common prefix ("<path>.tmp").
std::string atomicTempPath(const std::string& path);
// Removes the temporary files that writes cut short left beside path.
void removeTornWrites(const std::string& path);

// Reads a file the game keeps (settings, scores), refusing what could hang or flood the
// game: only a regular file is read (not a pipe, a device or a folder), of at most maxBytes.
// Refused: something is there that is no file of the game's (set aside as a damaged one may
// be). Unreadable: the file cannot be opened or read at this moment (an I/O error, no
// permission, no memory): it is not damaged, and must never be moved or written over. A call
// interrupted by a signal is made again. whyNot says what is wrong, after the file's name.
enum class KeptFileRead { Ok, Missing, Refused, Unreadable };
KeptFileRead readKeptFile(const std::string& path, size_t maxBytes, std::string& out, std::string& whyNot);

// Where a save of path is to go: path itself, or the file a link at path leads to (the
// player keeps the file elsewhere, and the link stays).
std::string saveTargetOf(const std::string& path);

// A path as a one-line message may show it: as it is, or quoted with C escapes when it holds
// a line break or another control character.
std::string shownPath(const std::string& path);

// Moves a damaged file to "<path>.corrupt-<unix time>", numbered when that is taken, never
// over an earlier one. Returns the new name, or "" when the move failed.
std::string setFileAside(const std::string& path);
// Copies the file to the name setFileAside would give and leaves it in place (the player's
// bytes as they were, before the game replaces a part of them). "" when the copy failed.
std::string copyFileAside(const std::string& path);

} // namespace engine
