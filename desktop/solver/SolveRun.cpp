/*
 * Searches for the taps that complete one level, or a whole series, and prints a result line for
 * each. Every target is played in a separate process with its own temporary data folder; that
 * process sends back one line of text, which solveLevel parses into a LevelOutcome. runSolve turns
 * the outcome into the printed line, a solution file where one is wanted, and the exit status. The
 * writer in solveInProcess and the parser in solveLevel must agree on the order of the fields.
 */
#include "desktop/solver/SolveRun.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <SDL.h>

#include "desktop/Host.h"
#include "desktop/InputScript.h"
#include "desktop/solver/Branch.h"
#include "desktop/solver/TapSearch.h"
#include "desktop/solver/TestLevels.h"
#include "engine/core/Director.h"
#include "game/frame/GameDirector.h"

namespace fs = std::filesystem;

namespace solver {

namespace {
// "all" covers the play indices 0 to 67.
constexpr int kLevelCount = 68;

// A non-empty name selects a test level, and index then stays 0 and is not used to choose a level.
struct Target {
    std::string name; // "" for a play index
    int index = 0;
};

// launched becomes true only after a complete reply has been parsed; until then result does not
// describe a finished search.
struct LevelOutcome {
    bool launched = false;
    bool timedOut = false; // the level's processes were killed at the wall-time bound
    bool empty = false;    // the level never showed a target
    int id = -1;
    SearchResult result;
};

// Time the search is allowed past its own bound to notice it and answer, before its processes
// are killed: the bound holds even for a branch that never comes back.
constexpr double kGraceSeconds = 2;

// Runs in a process of its own: a fresh game on a fresh data folder, so no level's play
// leaks into the next one and the player's own settings are never touched.
std::string solveInProcess(const desktop::Options& base, const Target& target, const std::string& dataDir) {
    // A named test level is opened in two steps: the game launches at index 0, then openTestLevel
    // switches to the wanted one. Each "E" returned below fails the tag check in solveLevel, so
    // the level counts as not launched.
    desktop::Options o = base;
    o.headless = true;
    o.dataDir = dataDir;
    o.launch.level = target.name.empty() ? target.index : 0;
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return "E";
    desktop::Host host(o);
    if (host.launch() != desktop::Host::Launch::Ok) return "E";
    if (!target.name.empty() && !openTestLevel(target.name)) return "E";

    // The taps go to the middle of the window, for example (640, 360) at 1280 by 720.
    // writeSolution computes the same point, and the two must stay equal for a replay to match the
    // search.
    SearchBounds bounds;
    bounds.lastTapFrame = base.solve.frames;
    bounds.seconds = base.solve.seconds;
    Sim sim(host, static_cast<float>(o.width) * 0.5f, static_cast<float>(o.height) * 0.5f);
    // The watch has to start here, after the level is open and before the search runs its first
    // frame.
    sim.watch().start();
    const int id = target.name.empty() ? game::GameDirector::getInstance()->getLevelId() : -1;
    const SearchResult r = searchTaps(sim, bounds);

    // The reply is the tag, id, kind, empty flag, branches, crashes, frames and then the taps. "R
    // 12 0 0 40 1 900 120 300" means id 12, kind 0, targets seen, 40 branches, 1 crash, 900 frames
    // and the taps 120 and 300.
    std::ostringstream out;
    out << "R " << id << ' ' << static_cast<int>(r.kind) << ' ' << (sim.watch().sawTargets() ? 0 : 1) << ' '
        << r.branches << ' ' << r.crashes << ' ' << r.frames;
    for (unsigned long t : r.taps) out << ' ' << t;
    return out.str();
}

LevelOutcome solveLevel(const desktop::Options& options, const Target& target) {
    LevelOutcome outcome;
    std::string pattern = (fs::temp_directory_path() / "vellora-solve-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on pattern is the path of the new folder.
    if (!::mkdtemp(pattern.data())) return outcome;
    const BranchReply reply = runBranchTree([&] { return solveInProcess(options, target, pattern); },
                                            options.solve.seconds + kGraceSeconds);
    // Copied before the early return below, so that a killed search still reports its timeout.
    outcome.timedOut = reply.timedOut;
    std::error_code ec;
    // The folder goes whether or not the search succeeded; with ec, a failed removal does not
    // throw.
    fs::remove_all(pattern, ec);

    std::istringstream in(reply.text);
    std::string tag;
    int kind = 0;
    SearchResult& r = outcome.result;
    if (!reply.ok || !(in >> tag) || tag != "R" ||
        !(in >> outcome.id >> kind >> outcome.empty >> r.branches >> r.crashes >> r.frames))
        return outcome;
    // The number of taps is not sent: reading stops when the text runs out.
    for (unsigned long t; in >> t;) r.taps.push_back(t);
    r.kind = static_cast<SearchResult::Kind>(kind);
    outcome.launched = true;
    return outcome;
}

bool writeSolution(const desktop::Options& o, const Target& target, const LevelOutcome& outcome, std::string& path) {
    char name[16];
    // Index 7 gives "007.txt"; 16 bytes hold even the longest int with its suffix and terminator.
    std::snprintf(name, sizeof name, "%03d.txt", target.index);
    std::error_code ec;
    fs::create_directories(o.solve.outDir, ec);
    path = (fs::path(o.solve.outDir) / name).string();
    const SearchResult& r = outcome.result;
    // The text is written beside its final name and renamed when complete, so a failed write
    // leaves an earlier solution intact. The replay line allows 60 frames more than the search
    // took: 900 becomes --frames 960.
    std::ofstream out(path + ".tmp");
    out << "# Taps that complete level index " << target.index << " (id " << outcome.id
        << "), found by vellora --solve " << target.index << ".\n"
        << "# Replay: vellora --headless --level " << target.index << " --frames " << r.frames + 60 << " --input "
        << name << "\n";
    for (const auto& e : solutionScript(r, static_cast<float>(o.width) * 0.5f, static_cast<float>(o.height) * 0.5f))
        out << desktop::formatInputEvent(e) << "\n";
    // Closing flushes the stream, so the test after it also catches errors that appear only then,
    // such as a full disk.
    out.close();
    if (!out) return false;
    fs::rename(path + ".tmp", path, ec);
    return !ec;
}

// std::stoi throws on text that does not start with a number, so what must be "all", a test
// level's name or an index.
std::vector<Target> targetsOf(const std::string& what) {
    std::vector<Target> out;
    if (what == "all") {
        for (int i = 0; i < kLevelCount; ++i) out.push_back({"", i});
    } else if (isTestLevel(what)) {
        out.push_back({what, 0});
    } else {
        out.push_back({"", std::stoi(what)});
    }
    return out;
}
} // namespace

// An unsolved level does not stop the series; it only makes the exit status 1, as does a solution
// that cannot be written.
int runSolve(const desktop::Options& options) {
    adoptOrphans();
    bool allSolved = true;
    for (const Target& target : targetsOf(options.solve.target)) {
        const auto started = std::chrono::steady_clock::now();
        const LevelOutcome outcome = solveLevel(options, target);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const SearchResult& r = outcome.result;
        const bool solved = outcome.launched && r.kind == SearchResult::Kind::Solved;
        allSolved = allSolved && solved;

        const std::string who = target.name.empty() ? "index " + std::to_string(target.index) : target.name;
        const std::string id = outcome.id >= 0 ? std::to_string(outcome.id) : "-";
        std::string why;
        // The order matters: a killed search may also count as not launched, so the timeout is
        // tested first, and the search's kind is consulted only for a level that launched.
        if (outcome.timedOut)
            why = "  the search reached its bound of " + std::to_string(static_cast<long>(options.solve.seconds)) +
                  " s and was stopped";
        else if (!outcome.launched)
            why = "  the level did not start (see the log above)";
        else if (outcome.empty && !solved)
            why = "  the level has no targets: it is not built yet";
        else if (r.kind == SearchResult::Kind::NoSolution)
            why = "  no solution found with taps up to frame " + std::to_string(options.solve.frames);
        else if (r.kind == SearchResult::Kind::OutOfTime)
            why = "  the search reached its bound of " + std::to_string(static_cast<long>(options.solve.seconds)) +
                  " s";
        if (r.crashes > 0) why += "  (" + std::to_string(r.crashes) + " branches crashed)";
        std::printf("%s  id %s  %s  taps %zu  frames %lu  time %.2f s  branches %ld%s\n", who.c_str(), id.c_str(),
                    solved ? "solved" : "unsolved", r.taps.size(), solved ? r.frames : 0UL, seconds, r.branches,
                    why.c_str());
        // Test levels get no file, since the replay command names its level by play index.
        if (solved && target.name.empty() && !options.solve.outDir.empty()) {
            std::string path;
            if (!writeSolution(options, target, outcome, path)) {
                std::fprintf(stderr, "vellora: cannot write the solution %s\n", path.c_str());
                allSolved = false;
            }
        }
        // Output to a pipe or file is block-buffered, so without this flush a long series would
        // show its results late.
        std::fflush(stdout);
    }
    return allSolved ? 0 : 1;
}

} // namespace solver
