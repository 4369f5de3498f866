#include "solver/SolveRun.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <SDL.h>

#include "host/Cpus.h"
#include "host/Host.h"
#include "host/InputScript.h"
#include "host/OutputFile.h"
#include "solver/Branch.h"
#include "solver/TapSearch.h"
#include "solver/TestLevels.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Director.h"
#include "game/frame/GameDirector.h"

namespace fs = std::filesystem;

namespace solver {

namespace {
constexpr int kLevelCount = 68;

struct Target {
    std::string name; // "" for a play index
    int index = 0;
};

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
// Frames a replay runs on after the completion: long enough for the next screen to open.
constexpr unsigned long kAfterCompletion = 300;
// Frames a level is watched for a first target before it is called not built.
constexpr int kLookForTargetsFrames = 60;

// Runs in a process of its own: a fresh game on a fresh data folder, so no level's play
// leaks into the next one and the player's own settings are never touched.
std::string solveInProcess(const host::Options& base, const Target& target, const std::string& dataDir) {
    host::Options o = base;
    o.headless = true;
    o.dataDir = dataDir;
    o.launch.level = target.name.empty() ? target.index : 0;
    if (base.solve.pace != 100) o.launch.prefs.emplace_back("pace", std::to_string(base.solve.pace));
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return "E";
    host::Host host(o);
    if (host.launch() != host::Host::Launch::Ok) return "E";
    if (!target.name.empty() && !openTestLevel(target.name)) return "E";

    SearchBounds bounds;
    bounds.lastTapFrame = base.solve.frames;
    bounds.seconds = base.solve.seconds;
    Sim sim(host, static_cast<float>(o.width) * 0.5f, static_cast<float>(o.height) * 0.5f);
    sim.watch().start();
    const int id = target.name.empty() ? game::GameDirector::getInstance()->getLevelId() : -1;

    // A level that shows nothing to strike in its first second is not built yet: it is said
    // at once rather than searched to the bound.
    if (!sim.watch().sawTargets()) {
        const BranchReply look = runBranch([&] {
            for (int i = 0; i < kLookForTargetsFrames && !sim.watch().sawTargets(); ++i) sim.step();
            return std::string(sim.watch().sawTargets() ? "Y" : "N");
        });
        if (look.ok && look.text == "N") return "R " + std::to_string(id) + " 1 1 0 0 0 0 0 0";
    }

    const SearchResult r = searchWindowedTaps(sim, bounds);
    std::ostringstream out;
    out << "R " << id << ' ' << static_cast<int>(r.kind) << ' ' << (sim.watch().sawTargets() ? 0 : 1) << ' '
        << r.branches << ' ' << r.crashes << ' ' << r.frames << ' ' << r.losingLastTap << ' ' << r.taps.size();
    for (unsigned long t : r.taps) out << ' ' << t;
    out << ' ' << r.windows.size();
    for (const TapWindow& w : r.windows) out << ' ' << w.first << ' ' << w.last;
    return out.str();
}

LevelOutcome solveLevel(const host::Options& options, const Target& target) {
    LevelOutcome outcome;
    std::string pattern = (fs::temp_directory_path() / "vellora-solve-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return outcome;
    const BranchReply reply = runBranchTree([&] { return solveInProcess(options, target, pattern); },
                                            options.solve.seconds + kGraceSeconds);
    outcome.timedOut = reply.timedOut;
    std::error_code ec;
    fs::remove_all(pattern, ec);

    std::istringstream in(reply.text);
    std::string tag;
    int kind = 0;
    SearchResult& r = outcome.result;
    size_t taps = 0, windows = 0;
    if (!reply.ok || !(in >> tag) || tag != "R" ||
        !(in >> outcome.id >> kind >> outcome.empty >> r.branches >> r.crashes >> r.frames >> r.losingLastTap >> taps))
        return outcome;
    for (unsigned long t; r.taps.size() < taps && in >> t;) r.taps.push_back(t);
    in >> windows;
    for (TapWindow w; r.windows.size() < windows && in >> w.first >> w.last;) r.windows.push_back(w);
    r.kind = static_cast<SearchResult::Kind>(kind);
    outcome.launched = true;
    return outcome;
}

bool writeSolution(const host::Options& o, const Target& target, const LevelOutcome& outcome, std::string& path,
                   std::string& why) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.txt", target.index);
    path = (fs::path(o.solve.outDir) / name).string();
    const SearchResult& r = outcome.result;
    // Where the game must arrive after the level is not the solver's to know: a line saying so
    // is kept from the solution written before.
    std::string arrives;
    {
        std::ifstream old(path);
        for (std::string line; std::getline(old, line);)
            if (line.rfind("# Arrives: ", 0) == 0) arrives = line;
    }
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    // A solution found at another pace replays only at that pace.
    const int pace = o.solve.pace;
    const std::string paceFlag = pace != 100 ? " --pace " + std::to_string(pace) : "";
    const std::string pacePref = pace != 100 ? " --pref pace=" + std::to_string(pace) : "";
    std::ostringstream out;
    out << "# Taps that complete level index " << target.index << " (id " << outcome.id << ") at " << size
        << ", found by vellora --solve " << target.index << " --size " << size << paceFlag << ".\n"
        << "# Replay: vellora --headless --level " << target.index << " --size " << size << pacePref << " --frames "
        << r.frames + kAfterCompletion << " --input " << name << "\n"
        << "# Size: " << size << "\n";
    if (pace != 100) out << "# Pace: " << pace << "\n";
    // Each tap is the middle of the frames at which it still wins; the replay's twin moves the
    // last tap to a frame just outside its window, where it was tried and lost.
    if (!r.windows.empty()) {
        out << "# Windows:";
        for (const TapWindow& w : r.windows) out << ' ' << w.first << '-' << w.last;
        out << "  (narrowest " << r.narrowest() << " frames)\n";
    }
    if (r.losingLastTap > 0) out << "# Loses: " << r.losingLastTap << "\n";
    if (!arrives.empty()) out << arrives << "\n";
    for (const auto& e : solutionScript(r, static_cast<float>(o.width) * 0.5f, static_cast<float>(o.height) * 0.5f))
        out << host::formatInputEvent(e) << "\n";
    // Whole or not at all: a full disk leaves the solution found before, not half of a new one.
    if (const std::string problem = host::outputProblem(path); !problem.empty()) {
        why = problem;
        return false;
    }
    return host::writeOutput(path, out.str(), why);
}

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

namespace {
// The end of a solved level's line when its solution could not be written: not solved.
constexpr const char* kNotWritten = "  the solution could not be written";

// What one level's solving tells the run: its line for the output and its row of the table.
struct Report {
    int index = 0;
    bool solved = false;
    std::string id = "-";
    size_t taps = 0;
    unsigned long narrowest = 0;
    double seconds = 0;
    std::string line;
};

// The report of a level solved by a process of its own, read back from the line it printed:
// "index 12  id 22  solved  taps 4  frames 268  window 14  time 18.30 s  branches 10160".
bool decodeReport(const std::string& text, Report& r) {
    r.line = text;
    while (!r.line.empty() && r.line.back() == '\n') r.line.pop_back();
    if (r.line.empty()) return false;
    const std::string first = r.line.substr(0, r.line.find('\n'));
    auto field = [&](const std::string& name) -> std::string {
        const size_t at = first.find("  " + name + " ");
        if (at == std::string::npos) return "";
        const size_t from = at + name.size() + 3;
        return first.substr(from, first.find(' ', from) - from);
    };
    r.solved = first.find("  solved  ") != std::string::npos && r.line.find('\n') == std::string::npos &&
               first.find(kNotWritten) == std::string::npos;
    r.id = field("id").empty() ? "-" : field("id");
    try {
        r.taps = std::stoul(field("taps"));
        r.narrowest = std::stoul(field("window"));
        r.seconds = std::stod(field("time"));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Starts this program again to solve one level, its line coming back on a pipe. A level of
// its own process, not a fork, shares no memory bookkeeping with the others: the kernel copies
// a forked process's memory map under locks that every copy of one process takes, so levels
// forked from one run would wait on each other's branches.
PendingBranch startLevelProcess(const host::Options& o, const Target& target) {
    std::vector<std::string> args{"/proc/self/exe", "--solve", std::to_string(target.index),
                                  "--size", std::to_string(o.width) + "x" + std::to_string(o.height),
                                  "--solve-seconds", std::to_string(static_cast<unsigned long>(o.solve.seconds)),
                                  "--solve-frames", std::to_string(o.solve.frames)};
    if (!o.solve.outDir.empty()) args.insert(args.end(), {"--solve-out", o.solve.outDir});
    return startProgram(args);
}

Report solveAndWrite(const host::Options& options, const Target& target) {
    const auto started = std::chrono::steady_clock::now();
    const LevelOutcome outcome = solveLevel(options, target);
    Report rep;
    rep.index = target.index;
    rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const SearchResult& r = outcome.result;
    const bool solved = outcome.launched && r.kind == SearchResult::Kind::Solved;
    rep.solved = solved;
    rep.taps = r.taps.size();
    rep.narrowest = r.narrowest();

    const std::string who = target.name.empty() ? "index " + std::to_string(target.index) : target.name;
    rep.id = outcome.id >= 0 ? std::to_string(outcome.id) : "-";
    std::string why;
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
        why = "  the search reached its bound of " + std::to_string(static_cast<long>(options.solve.seconds)) + " s";
    if (r.crashes > 0) why += "  (" + std::to_string(r.crashes) + " branches crashed)";
    char head[256];
    std::snprintf(head, sizeof head, "%s  id %s  %s  taps %zu  frames %lu  window %lu  time %.2f s  branches %ld",
                  who.c_str(), rep.id.c_str(), solved ? "solved" : "unsolved", r.taps.size(), solved ? r.frames : 0UL,
                  solved ? rep.narrowest : 0UL, rep.seconds, r.branches);
    rep.line = head + why;
    if (solved && target.name.empty() && !options.solve.outDir.empty()) {
        std::string path, why;
        if (!writeSolution(options, target, outcome, path, why)) {
            // Said at once, with the reason, where messages go; the level's line says it too.
            std::fprintf(stderr, "vellora: cannot write the solution %s: %s\n", engine::shownPath(path).c_str(),
                         why.c_str());
            rep.line += std::string(kNotWritten);
            rep.solved = false;
        }
    }
    return rep;
}

unsigned jobsFor(const host::Options& options, size_t targets) {
    unsigned jobs = options.solve.jobs;
    // One a CPU this process may use: under taskset or a container's limit, fewer than the
    // machine has.
    if (jobs == 0) jobs = host::usableCpus();
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(jobs, targets)));
}

// The difficulty along the play order: one row a level.
void printTable(const std::vector<Report>& reports, int pace) {
    if (pace != 100) std::printf("\n windows in frames of the game played at %d %% of its speed", pace);
    std::printf("\n index  id  taps  window  time\n");
    for (const Report& r : reports) {
        if (r.solved)
            std::printf(" %5d  %2s  %4zu  %6lu  %5.1f s\n", r.index, r.id.c_str(), r.taps, r.narrowest, r.seconds);
        else
            std::printf(" %5d  %2s     -       -  %5.1f s  unsolved\n", r.index, r.id.c_str(), r.seconds);
    }
}
} // namespace

int runSolve(const host::Options& options) {
    const std::string& what = options.solve.target;
    if (what.rfind("test:", 0) == 0 && !isTestLevel(what)) {
        std::fprintf(stderr, "vellora: --solve: '%s' is not a level index from 0 to %d or all (see vellora --help)\n",
                     what.c_str(), kLevelCount - 1);
        return 2;
    }
    // Where the solutions go is checked before any level is played: a folder that cannot take
    // them costs no search.
    if (!options.solve.outDir.empty())
        if (const std::string problem = host::outputFolderProblem(options.solve.outDir); !problem.empty()) {
            std::fprintf(stderr, "vellora: --solve-out: %s %s; give a folder the solutions can be written in\n",
                         engine::shownPath(options.solve.outDir).c_str(), problem.c_str());
            return 2;
        }
    adoptOrphans();
    const std::vector<Target> targets = targetsOf(options.solve.target);
    const unsigned jobs = jobsFor(options, targets.size());
    std::vector<Report> reports(targets.size());
    std::vector<bool> done(targets.size(), false);
    size_t printed = 0;
    auto printReady = [&] {
        for (; printed < targets.size() && done[printed]; ++printed) std::printf("%s\n", reports[printed].line.c_str());
        std::fflush(stdout);
    };

    if (jobs == 1) {
        for (size_t i = 0; i < targets.size(); ++i) {
            reports[i] = solveAndWrite(options, targets[i]);
            done[i] = true;
            printReady();
        }
    } else {
        // Each level is solved in a branch of its own, as many side by side as there are jobs;
        // the lines still come out in the play order.
        std::map<int, std::pair<size_t, PendingBranch>> running; // by reply pipe
        size_t next = 0;
        while (printed < targets.size()) {
            while (running.size() < jobs && next < targets.size()) {
                // The levels late in the play order have the most taps and take longest: they
                // start first, so that no long level is left to start when the others are done.
                const size_t i = targets.size() - 1 - next++;
                PendingBranch b = startLevelProcess(options, targets[i]);
                if (b.pid < 0) {
                    reports[i].index = targets[i].index;
                    reports[i].line = "index " + std::to_string(targets[i].index) + "  unsolved  could not start a process";
                    done[i] = true;
                    continue;
                }
                running.emplace(b.fd, std::make_pair(i, b));
            }
            if (running.empty()) {
                printReady();
                continue;
            }
            std::vector<pollfd> fds;
            for (const auto& [fd, entry] : running) fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            for (const pollfd& p : fds) {
                if (p.revents == 0) continue;
                auto it = running.find(p.fd);
                const size_t i = it->second.first;
                const BranchReply reply = finishBranch(it->second.second);
                running.erase(it);
                // A level left unsolved exits 1 and still reports; one that died says nothing.
                if (decodeReport(reply.text, reports[i])) {
                    reports[i].index = targets[i].index;
                } else {
                    reports[i] = Report{};
                    reports[i].index = targets[i].index;
                    reports[i].line = "index " + std::to_string(targets[i].index) + "  unsolved  the solving process died";
                }
                done[i] = true;
            }
            printReady();
        }
    }
    if (targets.size() > 1) printTable(reports, options.solve.pace);
    std::fflush(stdout);
    bool allSolved = true;
    for (const Report& r : reports) allSolved = allSolved && r.solved;
    return allSolved ? 0 : 1;
}

} // namespace solver
