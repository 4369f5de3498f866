#pragma once
// The program's command line: what the player or a test asks of one run.
#include <cstdint>
#include <string>
#include <vector>

#include "host/SolveOptions.h"
#include "game/GameEntry.h"

namespace host {

struct Screenshot {
    std::string file;
    unsigned long frame = 0;
};

struct Options {
    int width = 1280, height = 720;
    bool sizeGiven = false; // --size was on the command line
    // width x height is already the game's frame, chosen within a window of another shape
    // (which has said so): see ScreenShape.h.
    bool framed = false;
    bool fullscreen = false;
    bool verbose = false;
    bool headless = false;
    unsigned long frames = 600;
    bool framesGiven = false; // --frames was on the command line
    uint64_t seed = 1;
    std::string inputFile;
    std::string dumpFile;
    std::vector<Screenshot> screenshots;
    std::string dataDir; // "" = the standard data folder
    std::string recordFile;
    std::string gamesServer; // --games-server: "" not given, "off", or the server's address
    std::string linkCode;    // --link-code: "new" to show one, or the code another device showed
    unsigned long monkey = 0; // --monkey N: N random events with the progress rules checked
    game::LaunchOptions launch;
    SolveOptions solve;
};

enum class ParseResult { Run, Help, Version, Error };

// Fills options from argv; on Error, error says what is wrong in one line.
ParseResult parseOptions(int argc, char** argv, Options& options, std::string& error);
std::string helpText(const std::string& program);

} // namespace host
