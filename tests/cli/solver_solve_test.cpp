// vellora --solve as a level author uses it: levels with a replay are solved and their new
// solutions win, a level no shot can win is reported unsolved within its bounds, the flags
// that would change the play behind the solutions' back are refused, and the player's own
// data folder is never touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The program with its data folders pointed into dir, so a stray write would show there.
    Outcome run(const std::vector<std::string>& args) {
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
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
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

    // Replays a script headless from a fresh data folder; the "completed" it leaves.
    int completedAfter(int index, const fs::path& script) {
        unsigned long last = 0;
        std::istringstream lines(read(script));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#') last = std::stoul(line);
        const fs::path data = dir / ("replay-" + std::to_string(index));
        const Outcome r = run({"--headless", "--level", std::to_string(index), "--frames", std::to_string(last + 300),
                           "--input", script.string(), "--data-dir", data.string(), "--dump",
                           (data / "dump.json").string()});
        if (r.status != 0) return -1;
        const std::string dump = read(data / "dump.json");
        const auto at = dump.find("\"completed\":");
        return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 12);
    }

    fs::path dir;
};

TEST_F(SolverTest, SolvesEveryLevelThatHasAReplayAndItsSolutionWins) {
    const std::vector<int> levels = levelsWithReplays();
    ASSERT_FALSE(levels.empty());
    for (int index : levels) {
        SCOPED_TRACE(index);
        const fs::path out = dir / "solutions";
        const Outcome r = run({"--solve", std::to_string(index), "--solve-out", out.string()});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("index " + std::to_string(index) + "  id ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("  solved  taps "), std::string::npos) << r.out;
        char name[16];
        std::snprintf(name, sizeof name, "%03d.txt", index);
        EXPECT_GE(completedAfter(index, out / name), index + 1);
    }
    // Solving wrote nothing where the player's settings live.
    EXPECT_FALSE(fs::exists(dir / "xdg"));
    EXPECT_FALSE(fs::exists(dir / "home"));
}

TEST_F(SolverTest, TestLevelsAreSolvedOrReportedUnsolvedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line; // the start of the line and a part of it that must show
        std::string reason;
    };
    const Case cases[] = {
        {{"--solve", "test:circle"}, 0, "test:circle  id -  solved  taps 1 ", ""},
        {{"--solve", "test:unreachable", "--solve-frames", "300"}, 1, "test:unreachable  id -  unsolved  taps 0 ",
         "no solution with taps up to frame 300"},
        {{"--solve", "test:unreachable", "--solve-seconds", "1"}, 1, "test:unreachable  id -  unsolved  taps 0 ",
         "the search reached its bound of 1 s"},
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
        {{"--solve", "0", "--solve-seconds", "0"}, "--solve-seconds: '0' is not a whole number"},
        {{"--solve-out", "d"}, "need --solve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

} // namespace
