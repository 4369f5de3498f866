// The desktop services and the call log: what a run leaves on disk, what the game hears
// back, and that every call is noted for the dump.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <chrono>

#include <stdlib.h>

#include <SDL.h>
#include <rapidjson/document.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/Platform.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

#include "tests/support/FileText.h"

namespace fs = std::filesystem;
using test_support::readAll;
using engine::CallLog;
using services::GamesService;

namespace {

// Gives each test its own temporary folder, a Director whose frame count starts at zero and an
// empty, enabled call log, since the Director, the log and the installed services are shared by
// the whole process.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vellora-services-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        engine::Director::resetInstance();
        CallLog::instance().clear();
        CallLog::instance().setEnabled(true);
        engine::setLogQuiet(true);
    }
    void TearDown() override {
        // Installed services outlive the test that installed them, so they are dropped here,
        // before the folder their files are in is deleted.
        services::Analytics::install(nullptr);
        services::GamesService::install(nullptr);
        CallLog::instance().clear();
        engine::Director::resetInstance();
        engine::setLogQuiet(false);
        fs::remove_all(dir);
    }
    fs::path dir;
};

// Flattens the call-backs into one list of strings in order of arrival, so a test can check the
// order, the arguments and the number of calls together.
struct Heard : services::GamesServiceListener {
    std::vector<std::string> calls;
    void onConnectionStatusChanged(int status) override { calls.push_back("status " + std::to_string(status)); }
    void onScoreSubmitted(const std::string& lb, long score, bool ok) override {
        calls.push_back("score " + lb + " " + std::to_string(score) + (ok ? " ok" : " failed"));
    }
    void onIncrementalAchievementStep(const std::string& a, int steps, bool ok) override {
        calls.push_back("steps " + a + " " + std::to_string(steps) + (ok ? " ok" : " failed"));
    }
};

TEST_F(ServicesTest, AnalyticsAppendsOneJsonObjectPerLine) {
    fs::path file = dir / "analytics.jsonl";
    services::Analytics::install(services::makeFileAnalytics(file.string()));
    services::Analytics::get()->logEvent("LEVEL", "LEVEL_STARTED", "3", 0);
    // The quotes and the line break have to be escaped in the file: a raw line break would split
    // this event over two lines, and neither half would parse as an object.
    services::Analytics::get()->logEvent("BUTTON_PRESS", "say \"hi\"\n", "Größe", -7);
    // A later run appends; it never truncates what earlier runs wrote.
    services::Analytics::install(services::makeFileAnalytics(file.string()));
    // Fetched through get() again, because the install above replaced the service that the earlier
    // calls went to.
    services::Analytics::get()->logEvent("LEVEL", "LEVEL_COMPLETED", "3", 12);

    std::istringstream lines(readAll(file));
    std::vector<rapidjson::Document> docs;
    for (std::string line; std::getline(lines, line);) {
        docs.emplace_back();
        docs.back().Parse(line.c_str());
        ASSERT_TRUE(docs.back().IsObject()) << line;
    }
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_STREQ(docs[1]["action"].GetString(), "say \"hi\"\n");
    EXPECT_STREQ(docs[1]["label"].GetString(), "Größe");
    EXPECT_EQ(docs[1]["value"].GetInt64(), -7);
    EXPECT_STREQ(docs[2]["category"].GetString(), "LEVEL");
    EXPECT_EQ(docs[2]["value"].GetInt64(), 12);

    // The call log is separate from the file and belongs to no one service, so it holds the events
    // from before and after the second install. Arguments keep the order of the call, which puts
    // the label at index 2.
    const auto& rec = CallLog::instance().records();
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].service, "analytics");
    EXPECT_EQ(rec[0].call, "logEvent");
    ASSERT_EQ(rec[0].args.size(), 4u);
    EXPECT_EQ(rec[0].args[2].text, "3");
}

TEST_F(ServicesTest, DefaultServicesRecordWithoutAFile) {
    // Nothing has been installed at this point, so get() has to supply a working default, and its
    // calls are still noted.
    services::Analytics::get()->startSession();
    GamesService::get()->signIn();
    ASSERT_EQ(CallLog::instance().records().size(), 2u);
    EXPECT_EQ(CallLog::instance().records()[0].service, "analytics");
    EXPECT_EQ(CallLog::instance().records()[1].service, "games");
    EXPECT_TRUE(GamesService::get()->isSignedIn());
}

TEST_F(ServicesTest, SignInReportsConnectedAtOnce) {
    auto games = services::makeLocalGamesService((dir / "games.json").string());
    Heard heard;
    games->setListener(&heard);
    EXPECT_FALSE(games->isSignedIn());
    games->signIn();
    EXPECT_TRUE(games->isSignedIn());
    ASSERT_EQ(heard.calls.size(), 1u); // delivered inside signIn, not a frame later
    EXPECT_EQ(heard.calls[0], "status " + std::to_string(GamesService::kConnected));
}

TEST_F(ServicesTest, ScoresAndStepsKeepTheBestAndSurviveARestart) {
    fs::path file = dir / "games.json";
    {
        auto games = services::makeLocalGamesService(file.string());
        Heard heard;
        games->setListener(&heard);
        // 3 comes after 5 and must not lower the best; the second 9 only equals it. The steps
        // below work alike: 2 after 4 is ignored and 16 becomes the best.
        for (long s : {5L, 3L, 9L, 9L})
            games->submitScore("Levels completed", s);
        for (int s : {4, 2, 16})
            games->setAchievementSteps("Chapter1", s);
        EXPECT_EQ(games->bestScore("Levels completed"), 9);
        EXPECT_EQ(games->achievementSteps("Chapter1"), 16);
        EXPECT_EQ(games->bestScore("unknown"), 0);
        EXPECT_EQ(heard.calls.front(), "score Levels completed 5 ok");
        EXPECT_EQ(heard.calls.back(), "steps Chapter1 16 ok");
        // Four scores and three step counts: the listener hears of each submission, even one that
        // leaves the best unchanged.
        EXPECT_EQ(heard.calls.size(), 7u);
    }
    // The first service has gone out of scope, so these values can only come from the file.
    auto again = services::makeLocalGamesService(file.string());
    EXPECT_EQ(again->bestScore("Levels completed"), 9);
    EXPECT_EQ(again->achievementSteps("Chapter1"), 16);
    // Saving goes through a temporary file beside the real one, and none may be left behind once
    // the save is done.
    EXPECT_FALSE(fs::exists(engine::atomicTempPath(file.string())));
}

// Set aside, and the line that says so names the cause (it said only "cannot be read").
TEST_F(ServicesTest, UnreadableGamesFileIsSetAsideSayingWhy) {
    fs::path file = dir / "games.json";
    // Each text is paired with the start of the expected cause; where that ends in an open
    // bracket, the parser's own wording follows and is not checked. The zero byte row passes its
    // length, 20 + 1 + 8 = 29, because a string built from the literal alone would stop at the
    // zero.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"{\"leaderboards\": {\"L\": 5", "is not valid JSON ("},
        {"[1]", "is not a JSON object"},
        {R"({"leaderboards": {"L": "5"}})", "holds a value in \"leaderboards\" that is not a whole number"},
        {R"({"achievements": 3})", "holds \"achievements\" that is not an object"},
        // Steps past an int came back as other steps (2^32 + 5 as 5).
        {R"({"achievements": {"A": 4294967301}})", "holds a value in \"achievements\" that is not a whole number"},
        // A zero byte ended the parser's reading early and the rest of the file was dropped.
        {std::string("{\"leaderboards\": {}}\0{\"L\": 5}", 29), "is not valid JSON (it holds a zero byte)"},
        // Deep enough to overflow the stack of a recursive parser.
        {std::string(1000000, '['), "is not valid JSON ("},
        // A name that is not UTF-8 could not be written back as JSON.
        {"{\"leaderboards\": {\"\xff\": 5}}", "is not valid JSON (Invalid encoding"},
        // The last of two entries silently won.
        {R"({"leaderboards": {"L": 9, "L": 5}})", "holds \"L\" twice in \"leaderboards\""},
        {R"({"leaderboards": {"L": 9}, "leaderboards": {"L": 5}})", "holds \"leaderboards\" twice"},
    };
    engine::setLogQuiet(false);
    for (const auto& [text, cause] : cases) {
        // Cut short because one of the texts is a million characters long.
        SCOPED_TRACE(text.substr(0, 60));
        // Clears what the previous row set aside, so the count at the end of the loop belongs to
        // this row alone.
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove(e.path());
        // The unnamed stream closes at the end of this statement, so the whole text is on disk
        // before the service reads it.
        std::ofstream(file) << text;
        testing::internal::CaptureStderr();
        auto games = services::makeLocalGamesService(file.string());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("games: " + file.string() + " " + cause), std::string::npos) << said;
        EXPECT_EQ(games->bestScore("L"), 0);
        EXPECT_FALSE(fs::exists(file));
        int aside = 0;
        // rfind from position 0 matches only at the start of the name, so this counts files with
        // that prefix. Exactly one means the unreadable file was renamed and its content kept, not
        // deleted.
        for (const auto& e : fs::directory_iterator(dir))
            aside += e.path().filename().string().rfind("games.json.corrupt-", 0) == 0;
        EXPECT_EQ(aside, 1);
    }
}

// A log that cannot be written says why, once, and catches up when it can.
TEST_F(ServicesTest, AnalyticsThatCannotBeWrittenSayWhyAndCatchUp) {
    const fs::path file = dir / "analytics.jsonl";
    // Opening a folder for writing fails even for root, which taking away write permission would
    // not ensure.
    fs::create_directories(file); // a folder where the log should be
    auto analytics = services::makeFileAnalytics(file.string());
    engine::setLogQuiet(false);
    testing::internal::CaptureStderr();
    // Three failed writes must produce one message, and the comparison below is exact, so a
    // repeated line would fail it.
    for (int i = 1; i <= 3; ++i) analytics->logEvent("level", "start", "1", i);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "analytics: cannot write " + file.string() + " (open failed: Is a directory); will keep trying\n");
    EXPECT_EQ(analytics->unwrittenEvents(), 3u);
    // flush returns a description of what is still unwritten, and an empty string once everything
    // is out.
    EXPECT_NE(analytics->flush().find("3 analytics events"), std::string::npos);

    fs::remove(file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(analytics->flush(), "");
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "analytics: " + file.string() + " is written again\n");
    // The events that failed earlier were held in memory in the meantime, so all three lines
    // arrive with this one flush.
    const std::string log = readAll(file);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

// A pipe at the path hung the game, a link to a device filled its memory.
TEST_F(ServicesTest, GamesFileThatIsNotARegularFileIsSetAside) {
    fs::path file = dir / "games.json";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a link to /dev/zero");
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove(e.path());
        if (pipe)
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", file);
        auto games = services::makeLocalGamesService(file.string());
        EXPECT_EQ(games->bestScore("L"), 0);
        // symlink_status looks at the link itself. A plain exists would follow it to the device
        // and report true even if only the link mattered.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        games->submitScore("L", 3);
        // The path must be usable again after the odd file has been moved away. The first service
        // is still alive here, so the score has to reach the disk on submission, not on
        // destruction.
        EXPECT_EQ(services::makeLocalGamesService(file.string())->bestScore("L"), 3);
    }
}

TEST_F(ServicesTest, NamesWithAZeroByteStayApart) {
    fs::path file = dir / "games.json";
    // In a raw string the escape reaches the file as six ordinary characters, which is valid JSON.
    // It is not the bare zero byte that makes a file unreadable.
    std::ofstream(file) << R"({"leaderboards": {"L\u0000x": 7, "L": 2}, "achievements": {"A\u0000": 3}})";
    auto games = services::makeLocalGamesService(file.string());
    // The length is given so that the string keeps its zero byte. A lookup that stopped there
    // would find "L" and return 2 instead of 7.
    EXPECT_EQ(games->bestScore(std::string("L\0x", 3)), 7);
    EXPECT_EQ(games->bestScore("L"), 2);
    EXPECT_EQ(games->achievementSteps(std::string("A\0", 2)), 3);
    EXPECT_EQ(games->achievementSteps("A"), 0);
}

TEST_F(ServicesTest, CallLogNotesTheFrameAndCanBeSwitchedOff) {
    auto* director = engine::Director::getInstance();
    director->mainLoop(false);
    director->mainLoop(false);
    // Two frames have been completed by now, which is the number the record must carry.
    CallLog::instance().record("host", "push_set", {0, 86400, "text"});
    CallLog::instance().setEnabled(false);
    CallLog::instance().record("host", "ignored");
    CallLog::instance().setEnabled(true);
    ASSERT_EQ(CallLog::instance().records().size(), 1u);
    EXPECT_EQ(CallLog::instance().records()[0].frame, 2u);
}

TEST_F(ServicesTest, OpenUrlOpensOnlyWebAndStoreAddresses) {
    // With opening switched off, openURL still judges the address and returns its verdict, but no
    // browser starts.
    engine::setOpenURLEnabled(false);
    // The scheme is matched without regard to case, and both the two slashes and something after
    // them are required. A line break refuses an address that would otherwise pass.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.org/vellora", true},
        {"HTTP://example.org", true},
        {"market://details?id=com.example.vellora", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"https:example.org", false},
        {"https://", false},
        {"https://example.org/\n--flag", false},
        {"; rm -rf ~", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(engine::openURL(url), allowed) << url;
    ASSERT_EQ(CallLog::instance().records().size(), cases.size()); // refused ones are noted too
    EXPECT_EQ(CallLog::instance().records()[0].service, "url");
    EXPECT_EQ(CallLog::instance().records()[0].args[0].text, cases[0].first);
}

// A browser started by the rate or social buttons wrote its error lines into the game's
// standard error. The desktop's opener (a stand-in here, first on PATH) gets the address as
// its one argument, and what it prints goes nowhere.
TEST_F(ServicesTest, TheOpenerGetsTheAddressAloneAndKeepsItsOutputToItself) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path heard = dir / "heard.txt";
    // The script writes to a second name and then renames it, so the file the test waits for
    // appears only when complete. printf prints one line for each argument, which would expose an
    // address split in two.
    test_support::writeAll(bin / "xdg-open", "#!/bin/sh\necho \"xdg-open says: $#\" >&2\necho \"xdg-open on stdout\"\n"
                                             "printf '%s\\n' \"$@\" > \"" + heard.string() + ".part\"\n"
                                             "mv \"" + heard.string() + ".part\" \"" + heard.string() + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Copied before PATH is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string keptPath = path ? path : "";
    ::setenv("PATH", (bin.string() + ":" + keptPath).c_str(), 1);
    engine::setOpenURLEnabled(true);
    // A shell would split this at the space, run the part in brackets and strip the quotes. It
    // arrives unchanged only if it is handed over as a single argument with no shell in between.
    const std::string url = "https://example.org/a b?c=$(touch%20x)&d='e'";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool opened = engine::openURL(url);
    // The opener runs as a process of its own and may finish after openURL returns, so this waits
    // up to 5 seconds. Output is still being captured meanwhile, so late lines count too.
    for (int i = 0; i < 500 && !fs::exists(heard); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    engine::setOpenURLEnabled(false);
    ::setenv("PATH", keptPath.c_str(), 1);
    EXPECT_TRUE(opened);
    EXPECT_EQ(test_support::readAll(heard), url + "\n");
    EXPECT_EQ(err.find("xdg-open"), std::string::npos) << err;
    EXPECT_EQ(out.find("xdg-open"), std::string::npos) << out;
}

} // namespace

TEST(PlatformWindowTitle, FollowsTheWindowAndIsRefusedWithoutOne) {
    std::string title = "unchanged";
    EXPECT_FALSE(engine::setWindowTitle("nobody sees this")); // headless: no window
    EXPECT_FALSE(engine::getWindowTitle(title));
    EXPECT_EQ(title, "unchanged");

    // SDL's dummy driver creates windows without a display, so the rest also runs on a machine
    // that has none.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("Vellora", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    EXPECT_FALSE(engine::getWindowTitle(title)); // a window the host has not named the game's
    engine::setGameWindow(window);
    EXPECT_TRUE(engine::getWindowTitle(title));
    EXPECT_EQ(title, "Vellora");
    EXPECT_TRUE(engine::setWindowTitle("Vellora \xE2\x80\x94 hello"));
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Vellora \xE2\x80\x94 hello");
    // The engine is told to forget the window before it is destroyed, so it is not left with a
    // pointer to a dead one.
    engine::setGameWindow(nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
}
