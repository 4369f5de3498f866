#pragma once
// The files a run writes when asked (--dump, --record, --screenshot, --solve-out): checked
// before the run starts, so that a path that cannot take them costs no run, and never left
// half written.
#include <string>

namespace host {

// What stands in the way of writing file, after its name ("is a pipe, not a file"), or ""
// when it can be written: a regular file, or none yet in a folder this run may write in. A
// pipe, a device or a folder there would take the output nowhere, or hang the run.
std::string outputProblem(const std::string& file);
// The same for a folder that outputs go into, which is made when missing.
std::string outputFolderProblem(const std::string& dir);
// Writes the whole text at once, with the usual permissions (as the umask allows): a reader
// finds the old file or the new one, never a part; false with why.
bool writeOutput(const std::string& file, const std::string& text, std::string& why);

} // namespace host
