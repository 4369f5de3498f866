// vellora --solve as a level author uses it: levels with a replay are solved again to the same
// taps and their new solutions win as their header says to replay them, a level no shot can
// win is reported unsolved within its bounds, a level that is not built yet is said to be so,
// the flags that would change the play behind the solutions' back are refused, no process of
// the search outlives the run (even when the run is killed), and the player's own data folder
// is never touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

class SolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vellora-solver-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Branches whose parents died are handed to us, so leftovers() sees every one.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Processes of an earlier run still alive or unreaped after waiting up to seconds; they are
    // killed and reaped, so one fault does not spill into the next case.
    static int leftovers(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int status = 0;
            const pid_t pid = ::waitpid(-1, &status, WNOHANG);
            if (pid < 0 && errno == ECHILD) return 0;
            if (pid > 0) continue;
            if (std::chrono::steady_clock::now() >= until) break;
            ::usleep(10000);
        }
        // Killing our children hands their own children to us: go on until none is left.
        int found = 0;
        for (;;) {
            for (const auto& e : fs::directory_iterator("/proc")) {
                std::istringstream stat(read(e.path() / "stat"));
                std::string pid, name, state;
                long ppid = 0;
                // "pid (name) state ppid ..."; the program's name has no spaces.
                if (!(stat >> pid >> name >> state >> ppid) || ppid != ::getpid() || state == "Z") continue;
                ::kill(std::stoi(pid), SIGKILL);
                ++found;
            }
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
            if (::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) break;
            ::usleep(10000);
        }
        return found;
    }

    // Starts the program with its data folders pointed into dir, so a stray write would show
    // there.
    pid_t start(const std::vector<std::string>& args) {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
            ::setenv("HOME", (dir / "home").c_str(), 1);
            std::vector<std::string> all{VELLORA_BIN};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Runs the program to its end; no process it started may be left behind.
    Outcome run(const std::vector<std::string>& args) {
        const pid_t pid = start(args);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(leftovers(0), 0) << "processes of the search outlived the run";
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(dir / "stdout.txt"), read(dir / "stderr.txt")};
    }

    // The event lines of a script, without its comments.
    static std::vector<std::string> events(const fs::path& script) {
        std::vector<std::string> out;
        std::istringstream lines(read(script));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#') out.push_back(line);
        return out;
    }

    static fs::path replayOf(int index) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.txt", index);
        return fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / name;
    }

    // The play indexes that have a replay: the levels that exist.
    static std::vector<int> levelsWithReplays() {
        std::vector<int> out;
        for (const auto& e : fs::directory_iterator(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays")) {
            const std::string stem = e.path().stem().string();
            if (e.path().extension() == ".txt" && stem.size() == 3 && stem.find_first_not_of("0123456789") == stem.npos)
                out.push_back(std::stoi(stem));
        }
        return out;
    }

    // Replays a script as its "# Replay: vellora ..." line says, from a fresh data folder; the
    // "completed" it leaves.
    int completedAfter(int index, const fs::path& script) {
        std::vector<std::string> args;
        std::istringstream lines(read(script));
        for (std::string line; std::getline(lines, line);) {
            const std::string head = "# Replay: vellora ";
            if (line.rfind(head, 0) != 0) continue;
            std::istringstream words(line.substr(head.size()));
            for (std::string w; words >> w;) args.push_back(w == script.filename().string() ? script.string() : w);
        }
        // vellora --headless --level N --size WxH --frames F --input NNN.txt
        const std::vector<std::string> plain{"--headless", "--level", std::to_string(index), "--size"};
        EXPECT_TRUE(args.size() == 9 && std::equal(plain.begin(), plain.end(), args.begin()) && args[5] == "--frames" &&
                    args[7] == "--input")
            << read(script);
        const fs::path data = dir / ("replay-" + std::to_string(index));
        args.insert(args.end(), {"--data-dir", data.string(), "--dump", (data / "dump.json").string()});
        const Outcome r = run(args);
        if (r.status != 0) return -1;
        const std::string dump = read(data / "dump.json");
        const auto at = dump.find("\"completed\":");
        return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 12);
    }

    fs::path dir;
};

// The lessons stand for every level here: each replay is checked by CTest on its own, and
// measuring the windows of all sixty-eight levels takes far longer than a test may.
TEST_F(SolverTest, SolvesTheLessonsAgainAndTheirSolutionsWin) {
    const std::vector<int> levels = levelsWithReplays();
    ASSERT_FALSE(levels.empty());
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        const fs::path out = dir / "solutions";
        // A generous bound: a sanitizer build on a busy machine is many times slower, and the
        // search is the same whatever its bound.
        const Outcome r = run({"--solve", std::to_string(index), "--solve-out", out.string(), "--solve-seconds", "1200"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("index " + std::to_string(index) + "  id ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("  solved  taps "), std::string::npos) << r.out;
        const fs::path solution = out / replayOf(index).filename();
        EXPECT_GE(completedAfter(index, solution), index + 1);
        // The search is deterministic: it finds the taps it found when the replay was made.
        EXPECT_EQ(events(solution), events(replayOf(index)));
    }
    // Solving wrote nothing where the player's settings live.
    EXPECT_FALSE(fs::exists(dir / "xdg"));
    EXPECT_FALSE(fs::exists(dir / "home"));
}

// Every screen shape plays by its own rules (a 4:3 screen shrinks paths and aims, a wide one
// keeps the levels' layout inside a 16:9 frame): a solution found at a size names it and wins
// replayed at it, and a wide screen's taps land where the wide screen's centre is.
TEST_F(SolverTest, SolvesAtEachScreenSizeAndTheSolutionWinsAtThatSize) {
    for (const std::string size : {"1024x768", "1280x800", "2560x1080"}) {
        SCOPED_TRACE(size);
        const fs::path out = dir / size;
        const Outcome r = run({"--solve", "1", "--size", size, "--solve-out", out.string(), "--solve-seconds", "1200"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("  solved  taps "), std::string::npos) << r.out;
        const fs::path solution = out / "001.txt";
        EXPECT_NE(read(solution).find("# Size: " + size + "\n"), std::string::npos) << read(solution);
        const std::string width = size.substr(0, size.find('x')), height = size.substr(size.find('x') + 1);
        const std::string centre = std::to_string(std::stoi(width) / 2) + " " + std::to_string(std::stoi(height) / 2);
        for (const std::string& e : events(solution)) EXPECT_NE(e.find(" " + centre), std::string::npos) << e;
        EXPECT_GE(completedAfter(1, solution), 2);
    }
}

// A portrait screen plays the levels at the nearest proven shape (4:3) between bars: levels
// that could not be won laid out across a portrait screen are won there, side by side here,
// and their solutions win replayed at that size.
TEST_F(SolverTest, SolvesLevelsOnAPortraitScreen) {
    const std::string size = "720x1280";
    const int levels[] = {3, 30, 51, 56};
    std::vector<std::pair<int, pid_t>> running;
    for (int index : levels) {
        const fs::path out = dir / ("portrait-" + std::to_string(index));
        // Each its own output files: the runs go side by side.
        const fs::path stdoutFile = dir / ("portrait-" + std::to_string(index) + ".out");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int o = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(o, 1);
            ::dup2(null, 2);
            ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
            ::setenv("HOME", (dir / "home").c_str(), 1);
            std::vector<std::string> all{VELLORA_BIN, "--solve", std::to_string(index), "--size", size, "--solve-out",
                                         out.string(), "--solve-seconds", "1200", "-j", "1"};
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        running.emplace_back(index, pid);
    }
    // All have ended before any is replayed: a replay's run reaps whatever is left.
    std::vector<int> statuses;
    for (const auto& [index, pid] : running) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        statuses.push_back(status);
    }
    EXPECT_EQ(leftovers(0), 0) << "processes of the search outlived the run";
    for (size_t i = 0; i < running.size(); ++i) {
        const int index = running[i].first, status = statuses[i];
        SCOPED_TRACE(index);
        const std::string out = read(dir / ("portrait-" + std::to_string(index) + ".out"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        EXPECT_NE(out.find("  solved  taps "), std::string::npos) << out;
        char name[16];
        std::snprintf(name, sizeof name, "%03d.txt", index);
        const fs::path solution = dir / ("portrait-" + std::to_string(index)) / name;
        EXPECT_NE(read(solution).find("# Size: " + size + "\n"), std::string::npos) << read(solution);
        EXPECT_GE(completedAfter(index, solution), index + 1);
    }
}

// A slower game gives every tap a wider window, by the pace's own factor; the solution says
// the pace it needs and wins replayed at it.
TEST_F(SolverTest, SolvesAtAPaceWithWindowsGrownByItsFactor) {
    auto narrowest = [](const std::string& text) {
        const auto at = text.find("(narrowest ");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 11);
    };
    const int atFullSpeed = narrowest(read(replayOf(2)));
    ASSERT_GT(atFullSpeed, 0);
    const fs::path out = dir / "half";
    const Outcome r = run({"--solve", "2", "--pace", "50", "--solve-out", out.string(), "--solve-seconds", "1200"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string solution = read(out / "002.txt");
    EXPECT_NE(solution.find("# Pace: 50\n"), std::string::npos) << solution;
    EXPECT_NE(solution.find(" --pref pace=50 "), std::string::npos) << solution;
    const int atHalf = narrowest(solution);
    EXPECT_GE(atHalf, 2 * atFullSpeed - 1) << solution;
    EXPECT_LE(atHalf, 2 * atFullSpeed + 1) << solution;

    std::vector<std::string> args{"--headless", "--level", "2", "--pref", "pace=50", "--frames", "1200", "--input",
                                  (out / "002.txt").string(), "--data-dir", (dir / "half-replay").string(),
                                  "--dump", (dir / "half.json").string()};
    auto completed = [](const std::string& dump) {
        const auto at = dump.find("\"completed\":");
        return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 12);
    };
    ASSERT_EQ(run(args).status, 0);
    EXPECT_EQ(completed(read(dir / "half.json")), 3);
    // The same taps at the game's own speed come far too late.
    args[4] = "pace=100";
    args[args.size() - 1] = (dir / "full.json").string();
    args[args.size() - 3] = (dir / "full-replay").string();
    ASSERT_EQ(run(args).status, 0);
    EXPECT_LT(completed(read(dir / "full.json")), 3);
}

TEST_F(SolverTest, TestLevelsAreSolvedOrReportedUnsolvedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line; // the start of the line and a part of it that must show
        std::string reason;
    };
    const Case cases[] = {
        {{"--solve-seconds", "1200", "--solve", "test:circle"}, 0, "test:circle  id -  solved  taps 1 ", ""},
        // As getopt reads it: -j7 is -j 7 (it was refused as an unknown option).
        {{"-j7", "--solve-seconds", "1200", "--solve", "test:circle"}, 0, "test:circle  id -  solved  taps 1 ", ""},
        {{"--solve-seconds", "1200", "--solve", "test:unreachable", "--solve-frames", "300"}, 1,
         "test:unreachable  id -  unsolved  taps 0 ", "no solution found with taps up to frame 300"},
        // The time bound hits mid-search: the search stops itself.
        {{"--solve", "test:slow", "--solve-seconds", "1"}, 1, "test:slow  id -  unsolved  taps 0 ",
         "the search reached its bound of 1 s"},
        // A branch that never answers: the search is stopped from outside, a little later.
        {{"--solve", "test:stuck", "--solve-seconds", "1"}, 1, "test:stuck  id -  unsolved  taps 0 ",
         "the search reached its bound of 1 s and was stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}

TEST_F(SolverTest, RefusesFlagsThatWouldChangeThePlayOrItsPlace) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--solve", "68"}, "--solve: '68' is not a level index from 0 to 67 or all"},
        {{"--solve", "test:nothing"}, "--solve: 'test:nothing' is not a level index"},
        {{"--solve", "0", "--level", "1"}, "--level cannot be used with --solve"},
        {{"--solve", "0", "--pref", "completed=3"}, "--pref cannot be used with --solve"},
        {{"--solve", "0", "--data-dir", "d"}, "--data-dir cannot be used with --solve"},
        // Solutions replay at the plain run's seed.
        {{"--solve", "0", "--seed", "7"}, "--seed cannot be used with --solve"},
        {{"--solve", "0", "--frames", "100"}, "--frames cannot be used with --solve"},
        {{"--solve", "0", "--solve-seconds", "0"}, "--solve-seconds: '0' is not a whole number"},
        // Past what the search's clock can count: the run came back at once, "unsolved ... reached
        // its bound", and INT64_MAX printed a negative time.
        {{"--solve", "0", "--solve-seconds", "10000000000"}, "is not a whole number of seconds from 1 to 1000000000"},
        {{"--solve", "0", "--solve-seconds", "9223372036854775807"}, "is not a whole number of seconds from 1 to"},
        {{"--solve", "0", "-j0"}, "-j: '0' is not a number of levels"},
        {{"--solve-out", "d"}, "need --solve"},
        {{"--solve", "0", "--pace", "40"}, "--pace: '40' is not a percent of the game's speed from 50 to 100"},
        {{"--solve", "0", "--pace", "half"}, "--pace: 'half' is not a percent"},
        {{"--pace", "50"}, "need --solve"},
        // Where the solutions are to go is checked before any level is played.
        {{"--solve", "0", "--solve-out", (dir / "a-file").string()}, "--solve-out: " + (dir / "a-file").string() +
                                                                         " cannot be made"},
    };
    std::ofstream(dir / "a-file") << "not a folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// A solution that could not be written was said on standard output, after the level's line
// and without a reason. It is said at once where messages go, with its reason, the level's
// line says it is not written, and the run fails.
TEST_F(SolverTest, ASolutionThatCannotBeWrittenIsSaidWithItsReasonAndFails) {
    const fs::path out = dir / "out";
    fs::create_directories(out / "000.txt" / "in the way");
    const Outcome r = run({"--solve", "0", "--solve-out", out.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("vellora: cannot write the solution " + (out / "000.txt").string() + ": is a folder\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find("  the solution could not be written\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_directory(out / "000.txt" / "in the way"));
}

TEST_F(SolverTest, SolvingAllSaysWhichLevelsAreNotBuiltYetAndFails) {
    const std::vector<int> built = levelsWithReplays();
    const Outcome r = run({"--solve", "all", "--solve-frames", "10"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::istringstream lines(r.out);
    int index = 0;
    // One line per level in the play order, then the table of the order after a blank line.
    for (std::string line; std::getline(lines, line) && !line.empty(); ++index) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind("index " + std::to_string(index) + "  id ", 0), 0u);
        const bool exists = std::find(built.begin(), built.end(), index) != built.end();
        EXPECT_EQ(line.find("the level has no targets: it is not built yet") != std::string::npos, !exists);
        EXPECT_TRUE(exists || line.find("  unsolved  ") != std::string::npos);
    }
    EXPECT_EQ(index, 68);
    std::string header;
    std::getline(lines, header);
    EXPECT_NE(header.find("index  id  taps  window  time"), std::string::npos) << header;
    int rows = 0;
    for (std::string row; std::getline(lines, row); ++rows) {
        SCOPED_TRACE(row);
        std::istringstream cells(row);
        int at = -1;
        cells >> at;
        EXPECT_EQ(at, rows);
        const bool exists = std::find(built.begin(), built.end(), rows) != built.end();
        if (!exists) {
            EXPECT_NE(row.find("unsolved"), std::string::npos);
        }
    }
    EXPECT_EQ(rows, 68);
}

TEST_F(SolverTest, KillingTheSolverMidSearchLeavesNoBranchRunning) {
    // The stuck level keeps its branches waiting forever unless they die with their parents.
    const pid_t pid = start({"--solve", "test:stuck"});
    ::usleep(1500 * 1000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(leftovers(2), 0);
}

} // namespace
