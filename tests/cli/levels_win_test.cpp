// The first three levels won (and not won) through the headless program, as a new player's
// first minute: the taps of an input script, the progress read back from the dump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace {

struct LevelRun {
    int exitCode = -1;
    int completed = -1;
};

int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One tap a frame listed, at the middle of a 1280 × 720 window.
std::string taps(const std::vector<int>& frames) {
    std::ostringstream s;
    for (int f : frames) s << f << " down 640 360\n" << f + 2 << " up 640 360\n";
    return s.str();
}

LevelRun playLevel(int index, const std::vector<int>& tapFrames, int frames) {
    static int counter = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vellora-levels-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "input.txt") << taps(tapFrames);
    LevelRun run;
    run.exitCode = runProgram({VELLORA_BIN, "--headless", "--frames", std::to_string(frames), "--level",
                               std::to_string(index), "--data-dir", (dir / "data").string(), "--input",
                               (dir / "input.txt").string(), "--dump", (dir / "dump.json").string()});
    std::ifstream in(dir / "dump.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document dump;
    dump.Parse(text.str().c_str());
    if (dump.IsObject() && dump.HasMember("game") && dump["game"].IsObject()) {
        const auto& game = dump["game"];
        if (game.HasMember("completed") && game["completed"].IsInt()) run.completed = game["completed"].GetInt();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return run;
}

// The lessons' scripts tap during the opening slide first (frame 30): a launch then would fly
// wide and restart the level, and the winning tap just after the slide's end would come while
// the restarted level slides. The second tap of "blue shoots first" comes when the brown
// player, sent round by the first launch, faces the left target. The circle is won by a tap
// when its player faces the target.
TEST(LevelsCli, TheFirstThreeLevelsAreWonFromTheHeadlessRunner) {
    struct Case {
        const char* name;
        int index;
        std::vector<int> taps;
    };
    const Case cases[] = {
        {"tap lesson", 0, {30, 130}},
        {"blue shoots first", 1, {30, 190, 310}},
        {"circle", 2, {215}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelRun won = playLevel(c.index, c.taps, c.taps.back() + 120);
        EXPECT_EQ(won.exitCode, 0);
        EXPECT_EQ(won.completed, c.index + 1);
    }
}

} // namespace
