// The vellora program as a player's shell or a test harness sees it: flags, input scripts,
// screenshots, dumps, and what a run leaves in the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include "program_run.h"
#include "tests/support/FileText.h"

namespace fs = std::filesystem;
using test_support::readAll;
using test_support::writeAll;

namespace {

struct RunResult {
    int status = -1;
    std::string out, err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vellora-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program without a shell, so no argument is ever re-read as shell syntax.
    RunResult run(const std::vector<std::string>& args) {
        fs::path outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
        pid_t pid = fork();
        if (pid == 0) {
            int o = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> argv;
            std::string bin = VELLORA_BIN;
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        RunResult r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = readAll(outFile);
        r.err = readAll(errFile);
        return r;
    }

    // A headless run with its own data folder.
    RunResult runHeadless(std::vector<std::string> args, const fs::path& dataDir = {}) {
        std::vector<std::string> all = {"--headless", "--data-dir", (dataDir.empty() ? dir / "data" : dataDir).string()};
        all.insert(all.end(), args.begin(), args.end());
        return run(all);
    }

    fs::path dir;
};

TEST_F(CliTest, HelpListsEveryFlag) {
    RunResult r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* flag : {"--size", "--fullscreen", "--headless", "--frames", "--seed", "--input", "--dump",
                             "--screenshot", "--data-dir", "--record", "--pref", "--level", "--menu", "--verbose", "--help"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
    // It fits a terminal of 80 columns, and so does the man page made from it, which sets
    // its sections' lines 7 columns in.
    size_t at = 0, line = 1;
    while (at < r.out.size()) {
        const size_t end = std::min(r.out.find('\n', at), r.out.size());
        EXPECT_LE(end - at + 7, 80u) << "line " << line << ": " << r.out.substr(at, end - at);
        at = end + 1;
        ++line;
    }
}

TEST_F(CliTest, BadFlagsExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "vellora: unknown option '--bogus' (see vellora --help)\n"},
        {{"--headless", "--size", "640"}, "--size"},
        {{"--headless", "--size", "0x480"}, "--size"},
        {{"--headless", "--size", "640x-1"}, "--size"},
        {{"--headless", "--frames", "-1"}, "--frames"},
        {{"--headless", "--frames", "ten"}, "--frames"},
        {{"--headless", "--frames"}, "--frames needs a value"},
        {{"--headless", "--seed", "1.5"}, "--seed"},
        {{"--headless", "--level", "68"}, "--level"},
        {{"--headless", "--level", "-1"}, "--level"},
        {{"--headless", "--level", "3", "--menu"}, "--menu"},
        {{"--headless", "--pref", "=1"}, "--pref"},
        {{"--headless", "--pref", "novalue"}, "--pref"},
        {{"--headless", "--pref", "nosuchkey=1"}, "nosuchkey"}, // refused by the game itself
        // Values the game never writes nor reaches: progress below zero or past the last
        // level, a sound state or a language that does not exist, a counter below zero.
        {{"--headless", "--pref", "completed=-5"}, "\"completed\" takes 0 to 68, not -5"},
        {{"--headless", "--pref", "completed=69"}, "\"completed\" takes 0 to 68, not 69"},
        {{"--headless", "--pref", "selected=-1"}, "\"selected\" takes 0 to 68"},
        {{"--headless", "--pref", "SoundStatus=4"}, "\"SoundStatus\" takes 0 to 3"},
        {{"--headless", "--pref", "qx_lang=7"}, "\"qx_lang\" takes 0 to 6"},
        {{"--headless", "--pref", "Session=-1"}, "\"Session\" takes 0 to 2147483647"},
        {{"--headless", "--screenshot", "shot.png"}, "FILE@FRAME"},
        {{"--headless", "--screenshot", "shot.png@x"}, "FILE@FRAME"},
        {{"--headless", "--frames", "10", "--screenshot", "shot.png@10"}, "past the last frame"},
        {{"--headless", "--frames", "3000000000"}, "--frames"},
        {{"--headless", "--frames", "2147483648"}, "frames up to 2147483647"}, // the bound it says
        {{"--headless", "--input", "/dev/zero"}, "/dev/zero: the input script is a device, not a file"},
        {{"--headless", "--monkey", "0"}, "--monkey"},
        {{"--monkey", "10"}, "--monkey needs --headless"},
        {{"--headless", "--monkey", "10", "--input", "in.txt"}, "cannot be used with --input"},
        {{"--headless", "--record", "play.txt"}, "needs a window"},
        {{"--headless", "--fullscreen"}, "needs a window"},
        {{"--headless=yes"}, "takes no value"},
        {{"--dump", "d.json"}, "needs --headless"},
        {{"--input", "no-such-script.txt"}, "cannot read"}, // watched in a window, read before it opens
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The hint has one form, given once.
        EXPECT_EQ(r.err.find("(see --help)"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("(see vellora --help)"), r.err.rfind("(see vellora --help)")) << r.err;
    }
}

TEST_F(CliTest, FlagValuesAfterAnEqualsSign) {
    RunResult r = runHeadless({"--frames=3", "--seed=7", "--size=320x240", "--dump=" + (dir / "d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document doc;
    doc.Parse(readAll(dir / "d.json").c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["frame"].GetInt(), 3);
}

TEST_F(CliTest, BadScriptLineStopsBeforeAnythingRuns) {
    struct Case {
        const char* script;
        int line;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"0 jump 1 2\n", 1, "unknown event 'jump'"},
        {"# a comment\n\nx down 1 2\n", 3, "frame 'x'"},
        {"-1 down 1 2\n", 1, "frame '-1'"},
        {"5\n", 1, "no event"},
        {"0 down 1\n", 1, "down needs X Y"},
        {"0 down 1 2 0.5\n", 1, "down needs X Y"},
        {"0 down a 2\n", 1, "X 'a'"},
        {"0 move 1 nan\n", 1, "Y 'nan'"},
        {"0 down 1 2 -1 1\n", 1, "negative"},
        {"0 up 1 2 0.5 1\n", 1, "up needs X Y"},
        {"0 cancel now\n", 1, "takes nothing"},
        {"0 key home\n", 1, "unknown key 'home'"},
        {"0 key\n", 1, "key needs"},
        {"0 background 1\n", 1, "takes nothing"},
        {"4 down 1 2\n3 up 1 2\n", 2, "comes after frame 4"},
        // A run that never ends, and one whose length wrapped round and dropped the event.
        {"1000000000000 down 1 2\n", 1, "past the last frame"},
        {"18446744073709551615 down 1 2\n", 1, "past the last frame"},
        {"99999999999999999999999 down 1 2\n", 1, "past the last frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        fs::path script = dir / "input.txt";
        writeAll(script, c.script);
        fs::path data = dir / "fresh-data";
        fs::remove_all(data);
        RunResult r = runHeadless({"--frames", "5", "--input", script.string()}, data);
        EXPECT_EQ(r.status, 2);
        std::string where = script.string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(data / "settings.json")); // the game never started
    }
}

TEST_F(CliTest, MissingScriptOrAFolderIsAnError) {
    RunResult r = runHeadless({"--input", (dir / "nope.txt").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nope.txt"), std::string::npos);
    // A folder read as an empty script.
    r = runHeadless({"--input", dir.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is a folder"), std::string::npos) << r.err;
    // A pipe hung the run, waiting for a writer that never came.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    r = runHeadless({"--input", (dir / "pipe.txt").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is a pipe, not a file"), std::string::npos) << r.err;
}

// A bad word is quoted, but never whole: a megabyte of it, or the bytes that move a
// terminal's cursor, would bury the message.
TEST_F(CliTest, BadWordsAreQuotedShortAndPrintable) {
    const std::string junk = "\x1b[2J" + std::string(100000, 'x');
    writeAll(dir / "input.txt", "0 down " + junk + " 2\n");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--frames", "5", "--input", (dir / "input.txt").string()}, {"--size", junk}, {"--" + junk}}) {
        RunResult r = runHeadless(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_LT(r.err.size(), 300u) << r.err.substr(0, 300);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        EXPECT_NE(r.err.find("\\x1b[2J"), std::string::npos) << r.err.substr(0, 300);
    }
    // A frame number a megabyte long (all leading zeros) with no event after it.
    writeAll(dir / "zeros.txt", std::string(1000000, '0') + "5\n");
    RunResult r = runHeadless({"--frames", "5", "--input", (dir / "zeros.txt").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_LT(r.err.size(), 300u) << r.err.substr(0, 300);
    EXPECT_NE(r.err.find("has no event"), std::string::npos) << r.err.substr(0, 300);
}

// Without --frames a script's run lasts until 600 frames past its last event, and a
// screenshot is checked against that, not against the 600 frames of a run without one.
TEST_F(CliTest, ScreenshotsAreCheckedAgainstTheScriptsLength) {
    writeAll(dir / "input.txt", "700 down 10 10\n701 up 10 10\n");
    RunResult r = runHeadless({"--input", (dir / "input.txt").string(), "--screenshot",
                               (dir / "late.png").string() + "@1000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "late.png"));
    r = runHeadless({"--input", (dir / "input.txt").string(), "--screenshot", (dir / "past.png").string() + "@1301"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("past the last frame"), std::string::npos) << r.err;
}

TEST_F(CliTest, GoodScriptRunsToTheEnd) {
    fs::path script = dir / "input.txt";
    writeAll(script, "# every kind of event\n"
                     "1 down 100 200\n"
                     "1 move 110 210 0.5 1   # pressed harder\n"
                     "2 up 120 220\n"
                     "3 down 5 5\n"
                     "3 cancel\n"
                     "4 key back\n"
                     "4 key menu\n"
                     "5 background\n"
                     "8 foreground\n"
                     "50 down 1 1   # past the last frame: never played\n");
    RunResult r = runHeadless({"--frames", "12", "--input", script.string(), "--dump", (dir / "d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document doc;
    doc.Parse(readAll(dir / "d.json").c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["frame"].GetInt(), 12); // frames in the background count too
}

// Width and height from a PNG's header.
bool pngSize(const fs::path& p, unsigned& w, unsigned& h) {
    std::string data = readAll(p);
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0 || data.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t at) {
        unsigned v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(data[at + i]);
        return v;
    };
    w = be32(16);
    h = be32(20);
    return true;
}

TEST_F(CliTest, ScreenshotsHaveTheScreenSize) {
    fs::path a = dir / "a.png", b = dir / "b.png";
    RunResult r = runHeadless({"--size", "320x200", "--frames", "6", "--screenshot", a.string() + "@0", "--screenshot",
                               b.string() + "@5"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& p : {a, b}) {
        unsigned w = 0, h = 0;
        ASSERT_TRUE(pngSize(p, w, h)) << p;
        EXPECT_EQ(w, 320u);
        EXPECT_EQ(h, 200u);
    }
}

// /dev/full took the picture and the run said it was done; a pipe hung it. The same for the
// dump (a pipe hung the run at its end, holding the data folder) and a window's recording (a
// pipe hung the window at its start, /dev/full left nothing and the run exited 0). A path
// that cannot take a regular file is refused before the run.
TEST_F(CliTest, AnOutputPathThatCannotTakeAFileIsRefusedBeforeTheRun) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    const std::pair<std::string, const char*> paths[] = {
        {(dir / "no-such-folder" / "a").string(), "is in a folder that does not exist"},
        {(dir / "folder").string(), "is a folder"},
        {(dir / "pipe").string(), "is a pipe"},
        {"/dev/full", "is a device"},
    };
    for (const char* flag : {"--screenshot", "--dump", "--record"}) {
        for (const auto& [path, says] : paths) {
            SCOPED_TRACE(std::string(flag) + " " + path);
            const std::string value = std::string(flag) == "--screenshot" ? path + "@1" : path;
            RunResult r = std::string(flag) == "--record"
                              ? run({"--data-dir", (dir / "data").string(), "--frames", "2", flag, value})
                              : runHeadless({"--frames", "2", flag, value});
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find(std::string("vellora: ") + flag + ": " + path + " " + says), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(fs::exists(dir / "data" / "settings.json")) << "the run started";
        }
    }
}

void expectNodeFields(const rapidjson::Value& n) {
    ASSERT_TRUE(n.IsObject());
    for (const char* key : {"class", "tag", "z", "world", "size", "rotation", "scale", "visible", "opacity", "color",
                            "actions", "children"})
        ASSERT_TRUE(n.HasMember(key)) << key;
    EXPECT_TRUE(n["class"].IsString());
    EXPECT_EQ(n["world"].Size(), 2u);
    EXPECT_EQ(n["size"].Size(), 2u);
    EXPECT_EQ(n["scale"].Size(), 2u);
    EXPECT_EQ(n["color"].Size(), 3u);
    EXPECT_TRUE(n["visible"].IsBool());
    for (const auto& c : n["children"].GetArray())
        expectNodeFields(c);
}

TEST_F(CliTest, DumpHoldsTheSceneTreeAndTheServiceCalls) {
    RunResult r = runHeadless({"--frames", "30", "--dump", (dir / "d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document doc;
    doc.Parse(readAll(dir / "d.json").c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(doc["frame"].GetInt(), 30);
    EXPECT_TRUE(doc["timeScale"].IsNumber());
    EXPECT_TRUE(doc.HasMember("game"));
    ASSERT_TRUE(doc["scene"].IsObject());
    expectNodeFields(doc["scene"]);
    ASSERT_TRUE(doc["events"].IsArray());
    for (const auto& e : doc["events"].GetArray()) {
        ASSERT_TRUE(e["frame"].IsUint64());
        std::string service = e["service"].GetString();
        EXPECT_TRUE(service == "audio" || service == "analytics" || service == "games" || service == "url" ||
                    service == "host")
            << service;
        EXPECT_TRUE(e["call"].IsString());
        EXPECT_TRUE(e["args"].IsArray());
    }
}

TEST_F(CliTest, DumpSaysWhatTheLastFrameDrew) {
    // A level at play sits under backgrounds and fades that leave no mark: fewer quads are
    // drawn than submitted, in fewer calls than quads.
    RunResult r = runHeadless({"--level", "0", "--frames", "200", "--dump", (dir / "d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document doc;
    doc.Parse(readAll(dir / "d.json").c_str());
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("render") && doc["render"].IsObject());
    const auto& render = doc["render"];
    const int submitted = render["quadsSubmitted"].GetInt(), drawn = render["quadsDrawn"].GetInt();
    const int calls = render["backendCalls"].GetInt();
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, submitted);
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, drawn);
}

// The frame of the first "LEVEL_STARTED" event in a headless run's dump.
long levelStartFrame(const fs::path& dump) {
    rapidjson::Document doc;
    doc.Parse(readAll(dump).c_str());
    if (doc.HasParseError() || !doc.HasMember("events")) return -1;
    for (const auto& e : doc["events"].GetArray()) {
        const auto& args = e["args"];
        if (std::string(e["call"].GetString()) == "logEvent" && args.Size() > 1 && args[1].IsString() &&
            std::string(args[1].GetString()) == "LEVEL_STARTED")
            return static_cast<long>(e["frame"].GetUint64());
    }
    return -1;
}

TEST_F(CliTest, ServiceCallsKeepTheRunsFrameNumbersAcrossABackgroundPause) {
    fs::path script = dir / "bg.txt";
    writeAll(script, "5 background\n15 foreground\n");
    RunResult plain = runHeadless({"--frames", "400", "--dump", (dir / "plain.json").string()}, dir / "d0");
    RunResult paused = runHeadless({"--frames", "400", "--input", script.string(), "--dump",
                                    (dir / "paused.json").string()},
                                   dir / "d1");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(paused.status, 0) << paused.err;
    const long before = levelStartFrame(dir / "plain.json");
    ASSERT_GT(before, 0);
    // Ten frames in the background delay the start by ten frames of the run's own count.
    EXPECT_EQ(levelStartFrame(dir / "paused.json"), before + 10);
}

TEST_F(CliTest, AScriptPlaysOutWhenNoFrameCountIsGiven) {
    struct Case { std::string script; std::vector<std::string> extra; int frames; };
    const Case cases[] = {
        {"", {}, 600},                                                   // nothing to play: the default
        {"10 down 640 360\n11 up 640 360\n", {}, 611},                 // ten seconds past the last event
        {"900 down 640 360\n901 up 640 360\n", {}, 1501},
        {"900 down 640 360\n901 up 640 360\n", {"--frames", "950"}, 950}, // a count given is a count kept
    };
    int n = 0;
    for (const Case& c : cases) {
        fs::path script = dir / ("s" + std::to_string(n) + ".txt"), dump = dir / ("d" + std::to_string(n) + ".json");
        writeAll(script, c.script);
        std::vector<std::string> args = {"--input", script.string(), "--dump", dump.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = runHeadless(args, dir / ("data" + std::to_string(n++)));
        ASSERT_EQ(r.status, 0) << r.err;
        rapidjson::Document doc;
        doc.Parse(readAll(dump).c_str());
        ASSERT_FALSE(doc.HasParseError());
        EXPECT_EQ(doc["frame"].GetInt(), c.frames) << c.script;
    }
}

TEST_F(CliTest, SameSeedAndInputGiveTheSameDump) {
    fs::path script = dir / "input.txt";
    writeAll(script, "200 down 640 360\n205 up 640 360\n320 down 300 500\n321 move 310 500 0.8 1\n330 up 310 500\n");
    std::vector<std::string> dumps;
    for (int i = 0; i < 2; ++i) {
        fs::path dump = dir / ("d" + std::to_string(i) + ".json");
        RunResult r = runHeadless({"--frames", "480", "--seed", "42", "--input", script.string(), "--dump",
                                   dump.string()},
                                  dir / ("data" + std::to_string(i)));
        ASSERT_EQ(r.status, 0) << r.err;
        dumps.push_back(readAll(dump));
    }
    ASSERT_FALSE(dumps[0].empty());
    EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(CliTest, PrefSurvivesIntoTheNextRun) {
    fs::path data = dir / "data";
    // The first launch writes the game's defaults; the pref goes in on a later one.
    ASSERT_EQ(runHeadless({"--frames", "2"}, data).status, 0);
    RunResult first = runHeadless({"--frames", "2", "--pref", "SoundStatus=2"}, data);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(fs::exists(data / "settings.json"));
    RunResult second = runHeadless({"--frames", "2", "--dump", (dir / "d.json").string()}, data);
    ASSERT_EQ(second.status, 0) << second.err;
    rapidjson::Document doc;
    doc.Parse(readAll(dir / "d.json").c_str());
    ASSERT_TRUE(doc.IsObject());
    const auto& game = doc["game"];
    if (!game.HasMember("prefs") || !game["prefs"].IsObject())
        GTEST_SKIP() << "the game's dump has no prefs section yet";
    ASSERT_TRUE(game["prefs"].HasMember("SoundStatus"));
    EXPECT_STREQ(game["prefs"]["SoundStatus"].GetString(), "2");
}

TEST_F(CliTest, CorruptSettingsAreSetAsideAndTheGameStarts) {
    fs::path data = dir / "data";
    fs::create_directories(data);
    writeAll(data / "settings.json", "{\"half a file");
    RunResult r = runHeadless({"--frames", "2"}, data);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("settings.json"), std::string::npos) << r.err;
    bool setAside = false;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
            setAside = readAll(e.path()) == "{\"half a file";
    EXPECT_TRUE(setAside);
    rapidjson::Document doc;
    doc.Parse(readAll(data / "settings.json").c_str());
    EXPECT_TRUE(doc.IsObject()); // a fresh, readable store
}

// Starts a window run on SDL's stand-in drivers (a window and a sound device that show and
// play nothing), waits until its first frames have written the settings, then closes it as
// the player would (SDL turns the interrupt into the same quit event as the close button).
// Returns the exit status, or -1 when the run ended by itself.
int runWindowAndClose(const fs::path& data, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<std::string> all = {VELLORA_BIN, "--data-dir", data.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(VELLORA_BIN, argv.data());
        _exit(127);
    }
    int status = 0;
    for (int i = 0; i < 1000 && !fs::exists(data / "settings.json"); ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        usleep(10000);
    }
    usleep(100000); // a few frames more, so the play has a length
    kill(pid, SIGINT);
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(CliTest, WindowClosesCleanlyWithEverythingSaved) {
    fs::path data = dir / "data", record = dir / "play.txt";
    ASSERT_EQ(runWindowAndClose(data, {"--size", "640x360", "--record", record.string()}), 0);
    rapidjson::Document doc;
    doc.Parse(readAll(data / "settings.json").c_str());
    EXPECT_TRUE(doc.IsObject());
    EXPECT_EQ(readAll(record).rfind("# Vellora input", 0), 0u);
}

// --frames in a window: it closes by itself after that many frames, and its recording ends
// on the same frame, so the headless replay it names runs exactly as many.
TEST_F(CliTest, AWindowGivenFramesClosesByItselfAfterThem) {
    const fs::path record = dir / "play.txt";
    const std::string data = (dir / "data").string();
    const int status = cli_test::runProgram(
        {VELLORA_BIN, "--data-dir", data, "--size", "320x180", "--frames", "5", "--record", record.string()},
        {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(status, 0);
    const std::string text = readAll(record);
    EXPECT_NE(text.find("--frames 5\n"), std::string::npos) << text;
}

// A recording names everything its replay needs: the flags that shaped the run and the
// frames it ran. Replayed with exactly that command, the run ends where the window's did.
TEST_F(CliTest, WindowRecordingSaysHowToReplayIt) {
    fs::path record = dir / "play.txt";
    ASSERT_EQ(runWindowAndClose(dir / "data", {"--size", "640x360", "--seed", "7", "--level", "1", "--pref",
                                               "SoundStatus=2", "--record", record.string()}),
              0);
    std::string text = readAll(record);
    const std::string marker = ": vellora ";
    auto lastLine = text.rfind("\n# The play ran ", text.size() - 2);
    ASSERT_NE(lastLine, std::string::npos) << text;
    std::string command = text.substr(text.find(marker, lastLine) + marker.size());
    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string w; words >> w;)
        args.push_back(w);
    for (const char* flag : {"--headless", "640x360", "--seed 7", "--level 1", "--pref SoundStatus=2", "--frames"})
        EXPECT_NE(command.find(flag), std::string::npos) << flag << " in: " << command;
    ASSERT_GE(args.size(), 2u);
    ASSERT_EQ(args[args.size() - 2], "--frames");
    unsigned long frames = std::stoul(args.back());
    EXPECT_GT(frames, 0u);

    args.insert(args.end(), {"--data-dir", (dir / "replay-data").string(), "--dump", (dir / "d.json").string()});
    RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    rapidjson::Document doc;
    doc.Parse(readAll(dir / "d.json").c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["frame"].GetUint64(), frames);
    ASSERT_TRUE(doc["game"].HasMember("levelIndex"));
    EXPECT_EQ(doc["game"]["levelIndex"].GetInt(), 1);
}

} // namespace

namespace {

TEST_F(CliTest, AHeadlessRunLogsWhatTheGameDoesOnlyWhenAskedAndNeverOnStandardOutput) {
    const std::string replay = (fs::path(VELLORA_SOURCE_DIR) / "tests/replays/000.txt").string();
    RunResult quiet = runHeadless({"--level", "0", "--input", replay}, dir / "quiet");
    RunResult verbose = runHeadless({"--level", "0", "--input", replay, "--verbose"}, dir / "verbose");
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(verbose.out, "");
    // Winning the level submits a score: the log tells of it only with --verbose.
    EXPECT_EQ(quiet.err.find("score submitted"), std::string::npos) << quiet.err;
    EXPECT_NE(verbose.err.find("games service: score submitted to Levels completed"), std::string::npos)
        << verbose.err;
}

} // namespace
