// The launch as the program runs it: first and returning launches, the launch options and
// the dump's game state.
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

namespace fs = std::filesystem;

// What one run of the program left behind. exitCode stays -1 when the process could not be forked
// or waited for, or was ended by a signal. The readers below index the dump unchecked, so they
// need a run that wrote one.
struct LaunchRun {
    int exitCode = -1;
    std::string errors;
    rapidjson::Document dump;
    const rapidjson::Value& game() const { return dump["game"]; }
    // A key the dump does not hold reads as "", the same as a key stored empty. Numbers and flags
    // are kept as text here, so they are compared with "2" or "1".
    std::string prefText(const char* key) const {
        const auto& prefs = game()["prefs"];
        return prefs.HasMember(key) ? prefs[key].GetString() : "";
    }
    // Keeps the dump's order, so comparing with a list checks the order and number of the calls as
    // well as their names.
    std::vector<std::string> hostCalls() const {
        std::vector<std::string> out;
        for (const auto& e : dump["events"].GetArray())
            if (std::string(e["service"].GetString()) == "host") out.push_back(e["call"].GetString());
        return out;
    }
};

class FrameLaunchCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running side by side out of each
        // other's folders. The removal below clears what an earlier process with the same id may
        // have left.
        dir_ = fs::temp_directory_path() /
               ("vellora-frame-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the headless program on this test's data folder.
    LaunchRun run(int frames, const std::vector<std::string>& extra) {
        std::vector<std::string> args{VELLORA_BIN, "--headless", "--frames", std::to_string(frames), "--data-dir",
                                      (dir_ / "data").string(), "--dump", (dir_ / "dump.json").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // The data folder stays between the runs of one test, but the old dump goes, or a run that
        // stops early would be judged by the one before it.
        fs::remove(dir_ / "dump.json");
        const std::string errFile = (dir_ / "stderr.txt").string();
        // execv wants a null-terminated array of writable pointers. They point into args, so args
        // must not change from here on.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        LaunchRun r;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 1);
            if (err >= 0) ::dup2(err, 2);
            ::unsetenv("VELLORA_PREFS_KEY");
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        // A child that could not start the program shows as 127; one killed by a signal keeps -1.
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        std::stringstream err;
        err << std::ifstream(errFile).rdbuf();
        r.errors = err.str();
        std::stringstream text;
        text << std::ifstream(dir_ / "dump.json").rdbuf();
        r.dump.Parse(text.str().c_str());
        return r;
    }

    fs::path dir_;
};

} // namespace

TEST_F(FrameLaunchCli, FirstLaunchShowsTheLoadingSceneThenTheFirstLevel) {
    LaunchRun early = run(60, {});
    ASSERT_EQ(early.exitCode, 0) << early.errors;
    ASSERT_TRUE(early.dump.IsObject());
    EXPECT_STREQ(early.game()["scene"].GetString(), "Loading");
    EXPECT_EQ(early.prefText("firstLaunch"), "1");
    EXPECT_EQ(early.prefText("SoundStatus"), "0");
    EXPECT_EQ(early.prefText("Session"), "1");
    EXPECT_EQ(early.prefText("selected"), "0");
    EXPECT_EQ(early.hostCalls(), (std::vector<std::string>{"push_cancelAll", "push_set"}));

    // A second process on the same store is a returning player.
    LaunchRun later = run(300, {});
    ASSERT_EQ(later.exitCode, 0) << later.errors;
    EXPECT_STREQ(later.game()["scene"].GetString(), "GameScene");
    EXPECT_EQ(later.game()["levelIndex"].GetInt(), 0);
    EXPECT_EQ(later.game()["levelId"].GetInt(), 0);
    EXPECT_EQ(later.prefText("Session"), "2");
}

// The index is the place in the play order and the id names the level found there, so index 20
// opens id 14. Index 66 still opens its level while 67 goes to the menu, where -1 means that no
// level is checked.
TEST_F(FrameLaunchCli, FurthestLevelChoosesTheFirstScreen) {
    struct Case { const char* completed; const char* scene; int index, id; };
    const Case cases[] = {{"20", "GameScene", 20, 14}, {"66", "GameScene", 66, 68}, {"67", "MainMenu", -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.completed);
        // A fresh store for each case, so that each launch is a first one and no preference of the
        // case before is kept.
        fs::remove_all(dir_ / "data");
        LaunchRun r = run(285, {"--pref", std::string("completed=") + c.completed});
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_STREQ(r.game()["scene"].GetString(), c.scene);
        EXPECT_EQ(r.game()["completed"].GetInt(), std::stoi(c.completed));
        // Only completed was given; the launch brings the selected level up to it.
        EXPECT_EQ(r.game()["selected"].GetInt(), std::stoi(c.completed));
        if (c.index >= 0) {
            EXPECT_EQ(r.game()["levelIndex"].GetInt(), c.index);
            EXPECT_EQ(r.game()["levelId"].GetInt(), c.id);
        }
    }
}

TEST_F(FrameLaunchCli, LaunchOptionsSkipTheLoadingScene) {
    // Preferences given on purpose are left alone by the first launch's bookkeeping.
    LaunchRun level = run(5, {"--level", "7", "--pref", "SoundStatus=2", "--pref", "rateshowed=true", "--pref",
                              "selected=3", "--pref", "Session=9"});
    ASSERT_EQ(level.exitCode, 0) << level.errors;
    EXPECT_STREQ(level.game()["scene"].GetString(), "GameScene");
    EXPECT_EQ(level.game()["levelIndex"].GetInt(), 7);
    EXPECT_EQ(level.game()["levelId"].GetInt(), 11);
    EXPECT_EQ(level.game()["soundState"].GetInt(), 2);
    EXPECT_EQ(level.prefText("rateshowed"), "1");
    EXPECT_EQ(level.prefText("firstLaunch"), "1");
    EXPECT_EQ(level.prefText("selected"), "3");
    EXPECT_EQ(level.prefText("Session"), "9");

    LaunchRun menu = run(5, {"--menu"});
    ASSERT_EQ(menu.exitCode, 0) << menu.errors;
    EXPECT_STREQ(menu.game()["scene"].GetString(), "MainMenu");
}

TEST_F(FrameLaunchCli, WrongPreferencesStopTheLaunch) {
    struct Case { const char* pref; const char* says; };
    const Case cases[] = {
        {"complete=3", "unknown key \"complete\""},
        {"completed=three", "takes an integer"},
        {"completed=", "takes an integer"},
        {"firstLaunch=yes", "takes 0, 1, true or false"},
    };
    // The folder is kept between the cases so that the last run can show what they stored: a
    // session counted by one of them would raise its Session above 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pref);
        LaunchRun r = run(5, {"--pref", c.pref});
        // A crash's -1 would pass here too; the message below ties the failure to the preference.
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    }
    // Nothing was stored by the refused runs.
    LaunchRun clean = run(1, {});
    EXPECT_EQ(clean.prefText("Session"), "1");
}
