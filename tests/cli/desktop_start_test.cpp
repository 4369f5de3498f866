// A window's start on machines that cannot show one, or that already run the game: one line
// and exit 1 without a display, a second copy that refuses before it opens a window, and the
// sound library's own complaints kept off the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_run.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;
using test_support::readAll;

struct Started {
    pid_t pid = -1;
};

// Starts the program with the environment changed: set, then unset; stderr to errFile.
Started start(const std::vector<std::string>& args, const fs::path& errFile,
              const std::vector<std::pair<std::string, std::string>>& set, const std::vector<std::string>& unset) {
    std::vector<std::string> all = {VELLORA_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Started s;
    s.pid = ::fork();
    if (s.pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 1);
        ::dup2(err, 2);
        for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
        for (const auto& name : unset) ::unsetenv(name.c_str());
        ::execv(VELLORA_BIN, argv.data());
        ::_exit(127);
    }
    return s;
}

int finish(Started s) {
    int status = 0;
    if (s.pid < 0 || ::waitpid(s.pid, &status, 0) != s.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

class DesktopStart : public ::testing::Test {
protected:
    void SetUp() override { dir = cli_test::freshDir("vellora-start"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(DesktopStart, WithoutADisplayAWindowSaysSoInOneLineAndFails) {
    const fs::path data = dir / "data";
    const int status = finish(start({"--data-dir", data.string(), "--frames", "5"}, dir / "err.txt", {},
                                    {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
    EXPECT_EQ(status, 1);
    const auto lines = linesOf(readAll(dir / "err.txt"));
    ASSERT_EQ(lines.size(), 1u) << readAll(dir / "err.txt");
    EXPECT_NE(lines[0].find("no display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(data / "settings.json")) << "nothing was started";

    // Asked for by name, SDL's stand-in driver is a window like any other.
    EXPECT_EQ(finish(start({"--data-dir", data.string(), "--frames", "5"}, dir / "err2.txt",
                           {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, {"DISPLAY", "WAYLAND_DISPLAY"})),
              0)
        << readAll(dir / "err2.txt");
}

// A second copy used to open its window (and, on a desktop, take the focus and pause the
// first copy) before it found the lock; on its way out it even wrote the first copy's
// window.json. It now refuses before any window.
TEST_F(DesktopStart, ASecondCopyRefusesBeforeItOpensAWindow) {
    const fs::path data = dir / "data";
    Started first = start({"--headless", "--frames", "100000000", "--data-dir", data.string()}, dir / "first.txt", {}, {});
    for (int i = 0; i < 2000 && !fs::exists(data / "settings.json"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(data / "settings.json")) << readAll(dir / "first.txt");

    const int status = finish(start({"--data-dir", data.string(), "--frames", "5"}, dir / "second.txt",
                                    {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, {}));
    EXPECT_EQ(status, 1);
    const std::string said = readAll(dir / "second.txt");
    EXPECT_NE(said.find("another copy of the game is running"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(data / "window.json")) << "the refused copy kept a window's size";
    ::kill(first.pid, SIGTERM);
    finish(first);
}

// Without a sound card the ALSA library told each step of its failure on stderr; only the
// game's own line about it is left, unless --verbose asks for everything.
TEST_F(DesktopStart, TheSoundLibrarysOwnComplaintsStayOffTheTerminal) {
    const fs::path data = dir / "data";
    ASSERT_EQ(finish(start({"--data-dir", data.string(), "--frames", "3"}, dir / "err.txt",
                           {{"SDL_VIDEODRIVER", "dummy"}}, {"SDL_AUDIODRIVER"})),
              0)
        << readAll(dir / "err.txt");
    for (const std::string& line : linesOf(readAll(dir / "err.txt")))
        EXPECT_NE(line.rfind("ALSA lib", 0), 0u) << line;
}

} // namespace
