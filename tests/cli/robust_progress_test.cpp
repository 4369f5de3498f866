// What must never cost a player's progress: a second copy of the game on the same folder,
// a signal in the middle of a run, a kill at any moment (in play, in the menus, in a save);
// and what a run keeps or says while it goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;
using test_support::readAll;
using test_support::writeAll;

struct Spawned {
    pid_t pid = -1;
    int out = -1; // the read end of its stdout, when asked for
};

// Starts the program (or another binary) with stdout to a pipe or a file and stderr to a file.
Spawned spawn(const std::vector<std::string>& args, const fs::path& errFile, bool pipeOut,
              const std::vector<std::pair<std::string, std::string>>& env = {},
              const std::string& binary = VELLORA_BIN) {
    int fds[2] = {-1, -1};
    if (pipeOut && ::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(e, 2);
        if (pipeOut) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
        } else {
            ::dup2(e, 1);
        }
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    if (pipeOut) ::close(fds[1]);
    return {pid, fds[0]};
}

// Its exit code (128 + the signal when one ended it); rss gets its peak memory in KB.
int waitFor(pid_t pid, long* rssKb = nullptr) {
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    if (rssKb) *rssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(const std::vector<std::string>& args, const fs::path& errFile,
        const std::vector<std::pair<std::string, std::string>>& env = {}, long* rssKb = nullptr,
        const std::string& binary = VELLORA_BIN) {
    return waitFor(spawn(args, errFile, false, env, binary).pid, rssKb);
}

bool waitForFile(const fs::path& file, pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        if (fs::exists(file)) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// "completed" as a headless run of one frame finds it on disk.
int completedOnDisk(const fs::path& data, const fs::path& work) {
    const fs::path dump = work / "check.json";
    if (run({"--headless", "--frames", "1", "--data-dir", data.string(), "--dump", dump.string()}, work / "check.err") != 0)
        return -1;
    rapidjson::Document doc;
    doc.Parse(readAll(dump).c_str());
    return doc.IsObject() && doc["game"].HasMember("completed") ? doc["game"]["completed"].GetInt() : -1;
}

class RobustCli : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vellora-robust-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The last copy to save used to win: a long run saving completed=1 over another's 2.
TEST_F(RobustCli, ASecondCopyOnTheFolderSaysSoAndNeverLowersProgress) {
    const fs::path data = dir / "data";
    Spawned first = spawn({"--headless", "--frames", "100000000", "--data-dir", data.string(), "--pref", "completed=2"},
                          dir / "first.err", false);
    ASSERT_TRUE(waitForFile(data / "settings.json", first.pid)) << readAll(dir / "first.err");

    EXPECT_EQ(run({"--headless", "--frames", "30", "--data-dir", data.string(), "--pref", "completed=1"},
                  dir / "second.err"),
              0);
    const std::string said = readAll(dir / "second.err");
    EXPECT_NE(said.find("another copy of the game is running on " + data.string()), std::string::npos) << said;

    ::kill(first.pid, SIGTERM);
    waitFor(first.pid);
    EXPECT_EQ(completedOnDisk(data, dir), 2);
}

// A run stopped before its frames were played must not look like one that played them.
TEST_F(RobustCli, AHeadlessRunEndedBySigtermSavesAndFails) {
    const fs::path data = dir / "data";
    Spawned r = spawn({"--headless", "--frames", "100000000", "--data-dir", data.string(), "--pref", "completed=5"},
                      dir / "run.err", false);
    ASSERT_TRUE(waitForFile(data / "settings.json", r.pid));
    ::kill(r.pid, SIGTERM);
    EXPECT_EQ(waitFor(r.pid), 1);
    EXPECT_NE(readAll(dir / "run.err").find("stopped by a signal"), std::string::npos) << readAll(dir / "run.err");
    EXPECT_EQ(completedOnDisk(data, dir), 5);
}

TEST_F(RobustCli, AMissingResourcesFolderIsReportedWithWhereItWasLookedFor) {
    // A copy of the program in a folder with no Resources beside it.
    const fs::path alone = dir / "bin" / "vellora";
    fs::create_directories(alone.parent_path());
    fs::copy_file(VELLORA_BIN, alone);
    fs::permissions(alone, fs::perms::owner_all);
    run({"--headless", "--frames", "2", "--data-dir", (dir / "data").string()}, dir / "run.err",
        {{"VELLORA_RESOURCES", (dir / "nowhere").string()}}, nullptr, alone.string());
    const std::string said = readAll(dir / "run.err");
    for (const fs::path& place : {dir / "nowhere", alone.parent_path() / "Resources"})
        EXPECT_NE(said.find(place.string()), std::string::npos) << place << " in: " << said;
}

std::vector<fs::path> copiesAside(const fs::path& data, const std::string& file) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind(file + ".corrupt-", 0) == 0) out.push_back(e.path());
    return out;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Runs that could hang are cut off (exit 124) rather than hanging the test.
const std::string kTimeout = "/usr/bin/timeout";
std::vector<std::string> cutOff(std::vector<std::string> args) {
    args.insert(args.begin(), {"30", VELLORA_BIN});
    return args;
}
const std::vector<std::pair<std::string, std::string>> kStandIns = {{"SDL_VIDEODRIVER", "dummy"},
                                                                     {"SDL_AUDIODRIVER", "dummy"}};

// Things that can stand where the game keeps a file, and what the game calls each.
struct Unusable {
    const char* what;
    const char* called;
    std::function<void(const fs::path&)> make;
};
std::vector<Unusable> unusableFiles() {
    return {
        {"a folder", "is a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"a link to /dev/zero", "is a link", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a pipe", "is a pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
    };
}

// A lock file that could not be used (a folder, a link, a pipe) turned the one-copy rule
// off: two copies ran side by side and progress fell from 7 to 6, without a word.
TEST_F(RobustCli, ALockFileThatCannotBeUsedStillKeepsASecondCopyFromSaving) {
    const auto cases = unusableFiles();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const fs::path data = dir / ("data-" + std::to_string(i));
        fs::create_directories(data);
        cases[i].make(data / "vellora.lock");
        Spawned first = spawn({"--headless", "--frames", "100000000", "--data-dir", data.string(), "--pref", "completed=7"},
                              dir / "first.err", false);
        ASSERT_TRUE(waitForFile(data / "settings.json", first.pid)) << readAll(dir / "first.err");
        EXPECT_EQ(run(cutOff({"--headless", "--frames", "30", "--data-dir", data.string(), "--pref", "completed=6"}),
                      dir / "second.err", {}, nullptr, kTimeout),
                  0);
        const std::string said = readAll(dir / "second.err");
        EXPECT_NE(said.find("another copy of the game is running on " + data.string()), std::string::npos) << said;
        ::kill(first.pid, SIGTERM);
        waitFor(first.pid);
        EXPECT_EQ(completedOnDisk(data, dir), 7);
        const std::string firstSaid = readAll(dir / "first.err");
        EXPECT_NE(firstSaid.find(std::string("vellora.lock ") + cases[i].called + "; moved aside to"), std::string::npos)
            << firstSaid;
    }
}

// One flipped byte in the key "completed" made progress read as 0, with no word and no copy.
TEST_F(RobustCli, AKeyTheGameCannotAccountForIsKeptAsideOnceAndSaidOnce) {
    const fs::path data = dir / "data";
    ASSERT_EQ(run({"--headless", "--frames", "2", "--data-dir", data.string(), "--pref", "completed=7"}, dir / "a.err"), 0);
    std::string text = readAll(data / "settings.json");
    // Enciphered, "completed" ends in the plain letters of "d" and seven zero bytes.
    const size_t tail = text.find("QEKAKAKAKAKAKAKA\"");
    ASSERT_NE(tail, std::string::npos) << text;
    const size_t key = text.rfind('"', tail) + 1;
    text[key] = text[key] == 'K' ? 'L' : 'K';
    writeAll(data / "settings.json", text);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_EQ(run({"--headless", "--frames", "2", "--data-dir", data.string()}, dir / "b.err"), 0);
        const std::string said = readAll(dir / "b.err");
        EXPECT_EQ(occurrences(said, "the game does not know"), start == 0 ? 1u : 0u) << said;
        const auto copies = copiesAside(data, "settings.json");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readAll(copies[0]), text); // the damaged file as it was
    }
}

// window.json was read without bounds and before the lock: a pipe hung every windowed start,
// a link to /dev/zero aborted it. It is read as the settings are, and set aside.
TEST_F(RobustCli, AWindowStateThatCannotBeUsedIsSetAsideAndTheWindowOpens) {
    auto cases = unusableFiles();
    cases.push_back({"not a window's state", "", [](const fs::path& p) { writeAll(p, "[1, 2"); }});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const fs::path data = dir / ("window-" + std::to_string(i));
        fs::create_directories(data);
        cases[i].make(data / "window.json");
        EXPECT_EQ(run(cutOff({"--data-dir", data.string(), "--frames", "5"}), dir / "w.err", kStandIns, nullptr, kTimeout), 0)
            << readAll(dir / "w.err");
        EXPECT_EQ(copiesAside(data, "window.json").size(), 1u) << readAll(dir / "w.err");
        rapidjson::Document kept;
        kept.Parse(readAll(data / "window.json").c_str());
        EXPECT_TRUE(kept.IsObject() && kept.HasMember("width")) << "the window's state is kept afresh";
    }
}

// A window.json that cannot be read now (a failing disk) is neither set aside nor written
// over when the window closes: the window opens at the default size and says why.
TEST_F(RobustCli, AWindowStateThatCannotBeReadNowIsLeftAsItIs) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const std::string kept = R"({"width": 640, "height": 480, "fullscreen": false})";
    writeAll(data / "window.json", kept);
    auto env = kStandIns;
    env.insert(env.end(), {{"LD_PRELOAD", VELLORA_FAIL_RENAME_SHIM},
                           {"VELLORA_FAIL_READ_OF", "/window.json"},
                           {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
    EXPECT_EQ(run(cutOff({"--data-dir", data.string(), "--frames", "5", "--size", "800x600"}), dir / "w.err", env, nullptr,
                  kTimeout),
              0)
        << readAll(dir / "w.err");
    const std::string said = readAll(dir / "w.err");
    EXPECT_EQ(occurrences(said, (data / "window.json").string() + " cannot be opened (Input/output error)"), 1u) << said;
    EXPECT_EQ(readAll(data / "window.json"), kept);
    EXPECT_TRUE(copiesAside(data, "window.json").empty());
}

// A second copy in a window refuses to start, and then wrote window.json over the first's
// anyway, after the lock had been let go.
TEST_F(RobustCli, ASecondCopyInAWindowLeavesTheFolderAlone) {
    const fs::path data = dir / "data";
    Spawned first = spawn({"--headless", "--frames", "100000000", "--data-dir", data.string()}, dir / "first.err", false);
    ASSERT_TRUE(waitForFile(data / "settings.json", first.pid));
    EXPECT_EQ(run(cutOff({"--data-dir", data.string(), "--frames", "5"}), dir / "w.err", kStandIns, nullptr, kTimeout), 1);
    EXPECT_NE(readAll(dir / "w.err").find("another copy of the game is running"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "window.json"));
    ::kill(first.pid, SIGTERM);
    waitFor(first.pid);
}

// A headless run on a full disk ended with exit 0 and "will keep trying" as its last word,
// and a screenshot onto it left an empty PNG.
TEST_F(RobustCli, AHeadlessRunThatCouldNotSaveFailsSayingWhatWasLost) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    auto fullDiskFor = [&](const std::string& suffix) {
        return std::vector<std::pair<std::string, std::string>>{
            {"LD_PRELOAD", VELLORA_FAIL_RENAME_SHIM},
            {"VELLORA_FAIL_RENAME_TO", suffix},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    };
    const fs::path data = dir / "data";
    EXPECT_EQ(run({"--headless", "--frames", "30", "--data-dir", data.string(), "--pref", "completed=5"}, dir / "a.err",
                  fullDiskFor("settings.json")),
              1);
    std::string said = readAll(dir / "a.err");
    EXPECT_EQ(occurrences(said, "cannot save"), 1u) << said;
    const std::string last = said.substr(said.rfind('\n', said.size() - 2) + 1);
    EXPECT_EQ(last.rfind("vellora: not saved: the progress and settings (" + (data / "settings.json").string(), 0), 0u)
        << said;
    EXPECT_NE(last.find("No space left on device"), std::string::npos) << last;

    const fs::path shot = dir / "shot.png";
    EXPECT_EQ(run({"--headless", "--frames", "3", "--data-dir", (dir / "data2").string(), "--screenshot",
                   shot.string() + "@1"},
                  dir / "b.err", fullDiskFor(".png")),
              1);
    said = readAll(dir / "b.err");
    EXPECT_NE(said.find("cannot save the screenshot " + shot.string() + ": rename failed: No space left on device"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(shot));
}

// The folder's files as bytes, less the analytics log (every run adds to it).
std::map<std::string, std::string> keptFiles(const fs::path& data) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename() != "analytics.jsonl") out[e.path().filename().string()] = readAll(e.path());
    return out;
}

const std::string kLevelOneWin = (fs::path(VELLORA_SOURCE_DIR) / "tests/replays/000.txt").string();

std::string lastLine(const std::string& said) {
    const size_t end = said.size() > 1 ? said.rfind('\n', said.size() - 2) : std::string::npos;
    return end == std::string::npos ? said : said.substr(end + 1);
}

// A single EIO at the open of settings.json moved it aside as damaged and the run started
// afresh: progress on disk fell from 5 to 1 and the run exited 0. A file that cannot be read
// now is left as it is, the run says so in one line, saves nothing over it and fails.
TEST_F(RobustCli, AFileThatCannotBeReadNowIsLeftAsItIsAndTheRunFails) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (const char* file : {"settings.json", "games.json"}) {
        SCOPED_TRACE(file);
        const fs::path data = dir / (std::string("data-") + file);
        ASSERT_EQ(run({"--headless", "--level", "0", "--input", kLevelOneWin, "--data-dir", data.string(), "--pref",
                       "completed=5"},
                      dir / "a.err"),
                  0)
            << readAll(dir / "a.err");
        ASSERT_TRUE(fs::exists(data / file));
        const std::string kept = readAll(data / file);
        std::vector<std::string> names;
        for (const auto& [name, text] : keptFiles(data)) names.push_back(name);
        EXPECT_EQ(run({"--headless", "--level", "0", "--input", kLevelOneWin, "--data-dir", data.string()}, dir / "b.err",
                      {{"LD_PRELOAD", VELLORA_FAIL_RENAME_SHIM},
                       {"VELLORA_FAIL_READ_OF", std::string("/") + file},
                       {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}}),
                  1);
        const std::string said = readAll(dir / "b.err");
        const std::string cannot = (data / file).string() + " cannot be opened (Input/output error)";
        EXPECT_EQ(occurrences(said, cannot), 2u) << said; // at the start, and in the last line
        EXPECT_EQ(lastLine(said).rfind("vellora: not saved: ", 0), 0u) << said;
        EXPECT_NE(lastLine(said).find(cannot), std::string::npos) << said;
        EXPECT_EQ(readAll(data / file), kept);
        std::vector<std::string> namesAfter;
        for (const auto& [name, text] : keptFiles(data)) namesAfter.push_back(name);
        EXPECT_EQ(namesAfter, names) << "nothing set aside";
        EXPECT_EQ(completedOnDisk(data, dir), 5);
    }
}

// A second copy on a taken folder, or a run with no data folder it can use, said "this run
// saves nothing" at its start, won levels, dropped them and exited 0: a script driving the
// game could not tell. A run that won a level it cannot keep fails, saying so in its last
// line; one that made no progress still ends well.
TEST_F(RobustCli, AHeadlessRunThatWonWhatItCannotSaveFails) {
    const fs::path taken = dir / "taken";
    Spawned first = spawn({"--headless", "--frames", "100000000", "--data-dir", taken.string()}, dir / "first.err", false);
    ASSERT_TRUE(waitForFile(taken / "settings.json", first.pid)) << readAll(dir / "first.err");
    writeAll(dir / "in-the-way", "a file where the folder should be");
    fs::create_symlink(dir / "nowhere" / "at-all", dir / "dangling");
    struct Case {
        const char* what;
        fs::path data;
        const char* because;
    };
    const Case cases[] = {
        {"a second copy", taken, "another copy of the game is running on "},
        {"a file in the folder's place", dir / "in-the-way", "the data folder "},
        {"a link to nowhere as the folder", dir / "dangling", "the data folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run({"--headless", "--level", "0", "--input", kLevelOneWin, "--data-dir", c.data.string()}, dir / "w.err"),
                  1);
        const std::string said = readAll(dir / "w.err");
        EXPECT_EQ(lastLine(said), "vellora: not saved: the levels won in this run (" + std::string(c.because) +
                                      c.data.string() + (c.data == taken ? "" : " cannot be locked") + ")\n")
            << said;
        EXPECT_EQ(run({"--headless", "--frames", "30", "--data-dir", c.data.string()}, dir / "n.err"), 0)
            << readAll(dir / "n.err");
    }
    ::kill(first.pid, SIGTERM);
    waitFor(first.pid);
    EXPECT_EQ(completedOnDisk(taken, dir), 0);
}

// On a full disk a dump was left as a 0-byte file without a reason, and a recording as an
// empty file, the run exiting 0. Neither is left part-written: the run says why and fails.
TEST_F(RobustCli, AnOutputThatCannotBeWrittenWholeIsNotLeftAndTheRunFails) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    auto fullDisk = [&](const char* what, const std::string& suffix) {
        return std::vector<std::pair<std::string, std::string>>{
            {"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"LD_PRELOAD", VELLORA_FAIL_RENAME_SHIM},
            {what, suffix},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    };
    const fs::path dump = dir / "dump.json";
    EXPECT_EQ(run({"--headless", "--frames", "3", "--data-dir", (dir / "a").string(), "--dump", dump.string()},
                  dir / "a.err", fullDisk("VELLORA_FAIL_RENAME_TO", "/dump.json")),
              1);
    std::string said = readAll(dir / "a.err");
    EXPECT_NE(said.find("vellora: cannot write the dump " + dump.string() + ": rename failed: No space left on device"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(dump));

    const fs::path record = dir / "play.txt";
    EXPECT_EQ(run(cutOff({"--data-dir", (dir / "b").string(), "--frames", "5", "--record", record.string()}),
                  dir / "b.err", fullDisk("VELLORA_FAIL_WRITE_TO", "/play.txt"), nullptr, kTimeout),
              1);
    said = readAll(dir / "b.err");
    EXPECT_EQ(occurrences(said, "record: cannot write " + record.string() +
                                    " (No space left on device; the recording is removed)"),
              1u)
        << said;
    EXPECT_FALSE(fs::exists(record));
}

// A line break in the data folder's path broke every one-line message that named it. The
// path is quoted, its line break written as \n.
TEST_F(RobustCli, ADataFolderWithALineBreakInItsPathIsNamedOnOneLine) {
    const fs::path data = dir / "two\nlines";
    const std::string shown = "\"" + dir.string() + "/two\\nlines";
    fs::create_directories(data);
    writeAll(data / "settings.json", "not JSON");
    EXPECT_EQ(run({"--headless", "--frames", "2", "--data-dir", data.string()}, dir / "damaged.err"), 0);
    fs::remove(data / "settings.json");
    Spawned first = spawn({"--headless", "--frames", "100000000", "--data-dir", data.string()}, dir / "first.err", false);
    ASSERT_TRUE(waitForFile(data / "settings.json", first.pid)) << readAll(dir / "first.err");
    EXPECT_EQ(run({"--headless", "--level", "0", "--input", kLevelOneWin, "--data-dir", data.string()}, dir / "second.err"),
              1);
    ::kill(first.pid, SIGTERM);
    waitFor(first.pid);
    for (const char* err : {"damaged.err", "second.err"}) {
        SCOPED_TRACE(err);
        const std::string said = readAll(dir / err);
        std::istringstream lines(said);
        int naming = 0;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.rfind("lines", 0), 0u) << said; // the rest of a broken line
            naming += line.find(shown) != std::string::npos;
        }
        EXPECT_GE(naming, 1) << said;
    }
    EXPECT_NE(readAll(dir / "damaged.err").find(shown + "/settings.json\" is not valid JSON"), std::string::npos);
    EXPECT_EQ(lastLine(readAll(dir / "second.err")),
              "vellora: not saved: the levels won in this run (another copy of the game is running on " + shown + "\")\n");
}

// The service calls were kept for the whole run, dump or not: a long play grew without end.
TEST_F(RobustCli, ServiceCallsAreKeptOnlyForADump) {
    // 40,000 trips to the background: each return to the game makes two calls to the host.
    std::string script;
    for (int i = 0; i < 40000; ++i)
        script += std::to_string(2 * i) + " background\n" + std::to_string(2 * i + 1) + " foreground\n";
    writeAll(dir / "trips.txt", script);
    writeAll(dir / "one.txt", "0 background\n1 foreground\n");
    long small = 0, large = 0;
    // Under the address sanitizer freed memory is held back, which would count here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}};
    ASSERT_EQ(run({"--headless", "--frames", "80001", "--input", (dir / "one.txt").string(), "--data-dir",
                   (dir / "a").string()},
                  dir / "a.err", env, &small),
              0);
    ASSERT_EQ(run({"--headless", "--frames", "80001", "--input", (dir / "trips.txt").string(), "--data-dir",
                   (dir / "b").string()},
                  dir / "b.err", env, &large),
              0);
    // The script itself costs a few MB; kept, the calls cost tens.
    EXPECT_LT(large - small, 12 * 1024) << "peak KB: " << small << " and " << large;
}

// Reads whole lines from the game's stdout until the deadline; false at its end or the deadline.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    bool next(std::string& line, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (auto nl = buf_.find('\n'); nl != std::string::npos) {
                line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buf_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    int fd_;
    std::string buf_;
};

int valueAfter(const std::string& line, const std::string& marker) {
    const auto at = line.find(marker);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + marker.size());
}

// The folder is free again once the killed copy is gone for good.
bool waitUntilFree(const fs::path& data) {
    fs::create_directories(data);
    for (int i = 0; i < 500; ++i) {
        const int fd = ::open((data / "vellora.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        if (free) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// SIGKILL at random moments of play, of the menus and of saves: every next start finds a
// readable store, and in it the last "completed" written before the kill (or the one whose
// write the kill cut short, never anything else). VELLORA_KILLS sets how many (100).
TEST_F(RobustCli, EveryStartAfterAKillFindsTheLastProgressWritten) {
    const char* given = std::getenv("VELLORA_KILLS");
    const int kills = given && std::atoi(given) > 0 ? std::atoi(given) : 100;
    const fs::path data = dir / "data";
    std::mt19937 dice(15);
    auto roll = [&](int n) { return static_cast<int>(dice() % static_cast<unsigned>(n)); };
    std::set<int> acceptable = {0};
    int duringSaves = 0, inMenus = 0;
    std::string previous; // what the last start said, for a failure's message
    for (int k = 0; k <= kills; ++k) {
        SCOPED_TRACE("start " + std::to_string(k));
        ASSERT_TRUE(waitUntilFree(data));
        std::vector<std::string> args = {"--headless", "--monkey", "1000000", "--seed", std::to_string(k + 1),
                                         "--data-dir", data.string()};
        const bool menu = roll(3) == 0;
        if (menu) args.push_back("--menu");
        if (roll(2) == 0) args.insert(args.end(), {"--pref", "completed=" + std::to_string(roll(68))});
        Spawned game = spawn(args, dir / "game.err", true);
        ASSERT_GT(game.pid, 0);
        LineReader lines(game.out);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string line;

        // How this one is killed: after a while, at a save that has just begun, or just after one.
        const int how = roll(3);
        const int delayMs = roll(600);
        const int atSave = 1 + roll(3);
        ASSERT_TRUE(lines.next(line, deadline)) << readAll(dir / "game.err");
        const int found = valueAfter(line, ": completed=");
        EXPECT_TRUE(acceptable.count(found)) << line << "\nthe start before said:\n" << previous;
        previous = line + "\n";
        if (k == kills) {
            ::kill(game.pid, SIGKILL);
            waitFor(game.pid);
            ::close(game.out);
            break;
        }
        int saved = found, saves = 0;
        std::set<int> pending;
        const auto now = std::chrono::steady_clock::now();
        // A save to wait for may never come (nothing changes): then a while is long enough.
        const auto until = now + (how == 0 ? std::chrono::milliseconds(delayMs) : std::chrono::milliseconds(3000));
        bool inSave = false;
        for (;;) {
            if (!lines.next(line, until)) break;
            previous += line + "\n";
            ASSERT_EQ(line.find("broken"), std::string::npos) << line;
            if (int v = valueAfter(line, "saving completed="); v >= 0) {
                pending.insert(v);
                if (how == 1 && ++saves == atSave) {
                    inSave = true;
                    break;
                }
            } else if (int s = valueAfter(line, "saved completed="); s >= 0) {
                saved = s;
                pending.clear();
                if (how == 2) break;
            }
        }
        ::kill(game.pid, SIGKILL);
        // What reached the pipe before the kill still counts.
        previous += "(killed)\n";
        while (lines.next(line, std::chrono::steady_clock::now() + std::chrono::milliseconds(200))) {
            previous += line + "\n";
            if (int v = valueAfter(line, "saving completed="); v >= 0) pending.insert(v);
            if (int s = valueAfter(line, "saved completed="); s >= 0) saved = s, pending.clear();
        }
        waitFor(game.pid);
        ::close(game.out);
        duringSaves += inSave;
        inMenus += menu;
        acceptable = pending;
        acceptable.insert(saved);
    }
    std::printf("kill test: %d kills (%d as a save began, %d started in the menu), every start found the "
                "progress last written\n",
                kills, duringSaves, inMenus);
}

} // namespace
