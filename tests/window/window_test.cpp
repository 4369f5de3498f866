// The program in real windows on an X server of the test's own (Xvfb, started by CTest): a
// second start brings the running window to the front, the screen saver is kept away only
// while a level is played in the focused window, and fullscreen lays out at the screen's size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/FileText.h"

// Last: Xlib's macros (None, Bool, Status) would change the words of what follows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using test_support::readAll;
using test_support::writeAll;

// The screen Xvfb is started with (tests/CMakeLists.txt).
constexpr int kScreenW = 1600, kScreenH = 900;

// Waits up to seconds for done(); false when it never came.
bool waitUntil(const std::function<bool()>& done, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One run of the program in a window, its standard error in a file.
class Program {
public:
    Program(std::vector<std::string> args, fs::path errFile) : errFile_(std::move(errFile)) {
        args.insert(args.begin(), VELLORA_BIN);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            // A sanitizer build: what the system's D-Bus library keeps is not the game's leak.
            const char* lsan = std::getenv("LSAN_OPTIONS");
            ::setenv("LSAN_OPTIONS",
                     ((lsan && *lsan ? std::string(lsan) + ":" : std::string()) + "suppressions=" VELLORA_LSAN_SUPP).c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::execv(VELLORA_BIN, argv.data());
            ::_exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    std::string said() const { return readAll(errFile_); }
    // Its exit status once it has ended (SIGTERM closes a window as its close button does);
    // -1 when it did not end within seconds.
    int finish(bool terminate = false, double seconds = 30) {
        if (terminate) ::kill(pid_, SIGTERM);
        int status = 0;
        waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds) ? status_ = status : status_ = -1;
        return status_ >= 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    fs::path errFile_;
    pid_t pid_ = -1;
    int status_ = -1;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A window that goes between a query and the next call is no failure of the test's.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no X server (these tests run under xvfb-run)";
        dir_ = fs::temp_directory_path() / ("vellora-window-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        fs::remove_all(dir_);
    }

    // The top-level window of the process pid (SDL names its process on its windows), or None.
    Window windowOf(pid_t pid) {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        for (Window w : stacking()) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            bool match = false;
            if (XGetWindowProperty(display_, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                                   &data) == Success &&
                data && count == 1 && format == 32)
                match = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data) XFree(data);
            if (match) {
                XWindowAttributes a;
                if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable) return w;
            }
        }
        return None;
    }
    Window waitForWindowOf(pid_t pid) {
        Window w = None;
        waitUntil([&] { return (w = windowOf(pid)) != None; });
        return w;
    }
    // The root's children, bottom first (there is no window manager to wrap them).
    std::vector<Window> stacking() {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        std::vector<Window> out;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) {
            out.assign(children, children + n);
            if (children) XFree(children);
        }
        return out;
    }
    // Where w stands among the root's children, bottom first; -1 when it is not there.
    int stackIndex(Window w) {
        const auto all = stacking();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == w) return static_cast<int>(i);
        return -1;
    }
    // A window of the test's own over the whole screen, as another program's would be.
    Window coverTheScreen() {
        const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, kScreenW, kScreenH, 0, 0, 0);
        XMapRaised(display_, w);
        XSync(display_, False);
        return w;
    }
    void giveFocus(Window w) {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }

    // The screen saver lines the program told with --verbose: "allowed" or "blocked" each.
    static std::vector<std::string> screenSaverSays(const std::string& said) {
        std::vector<std::string> out;
        const std::string mark = "window: the screen saver is ";
        for (size_t at = said.find(mark); at != std::string::npos; at = said.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            out.push_back(said.substr(start, said.find(' ', start) - start));
        }
        return out;
    }

    Display* display_ = nullptr;
    fs::path dir_;
};

// A second click on the desktop's menu entry printed "another copy" on a terminal nobody saw
// and exited 1: no window came up. It now brings the running one to the front and ends.
TEST_F(WindowTest, ASecondStartBringsTheRunningWindowToTheFront) {
    const fs::path data = dir_ / "data";
    Program first({"--verbose", "--data-dir", data.string()}, dir_ / "first.err");
    const Window game = waitForWindowOf(first.pid());
    ASSERT_NE(game, None) << first.said();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(data / "vellora.socket"); })) << first.said();

    const Window other = coverTheScreen();
    ASSERT_LT(stackIndex(game), stackIndex(other)) << "the test's window lies over the game's";

    Program second({"--data-dir", data.string()}, dir_ / "second.err");
    EXPECT_EQ(second.finish(), 0) << second.said();
    EXPECT_NE(second.said().find("already running on " + data.string() + "; its window is brought to the front"),
              std::string::npos)
        << second.said();
    XSync(display_, False);
    EXPECT_TRUE(waitUntil([&] { return stackIndex(game) > stackIndex(other); })) << "the game's window is not in front";
    EXPECT_NE(first.said().find("brought to the front at a second start's request"), std::string::npos) << first.said();
    EXPECT_FALSE(fs::exists(data / "window.json")) << "the second start kept a window's size";

    EXPECT_EQ(first.finish(true), 0) << first.said();
    EXPECT_FALSE(fs::exists(data / "vellora.socket")) << "the socket outlived its window";
    XDestroyWindow(display_, other);
}

// The screen saver was kept away for the whole run: in the menu, in the pause bar, with the
// window in the background. What SDL reports as the game goes from one to the other.
TEST_F(WindowTest, TheScreenSaverIsKeptAwayOnlyWhileALevelIsPlayedInFront) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* script;   // played in the window, or null
        bool focusAway;       // the test's own window takes the focus once the game has it
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"the menu", {"--menu"}, nullptr, false, {"allowed"}},
        {"a level", {"--level", "0"}, nullptr, false, {"blocked"}},
        {"a level, then its pause bar", {"--level", "0"}, "90 key back\n", false, {"blocked", "allowed"}},
        {"a level, then another window in front", {"--level", "0"}, nullptr, true, {"blocked", "allowed"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path data = dir_ / ("data-" + std::to_string(i));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--verbose", "--data-dir", data.string()});
        if (c.script) {
            writeAll(dir_ / "script.txt", c.script);
            args.insert(args.end(), {"--input", (dir_ / "script.txt").string()});
        }
        Program game(args, dir_ / "game.err");
        const Window w = waitForWindowOf(game.pid());
        ASSERT_NE(w, None) << game.said();
        giveFocus(w);
        const size_t want = c.says.size();
        // A level's window may have the focus from its first frame, or only once the test gives
        // it: an "allowed" before the first "blocked" is the window still on its way.
        auto says = [&] {
            std::vector<std::string> heard = screenSaverSays(game.said());
            if (heard.size() >= 2 && heard[0] == "allowed" && heard[1] == "blocked") heard.erase(heard.begin());
            return heard;
        };
        if (c.focusAway) {
            ASSERT_TRUE(waitUntil([&] { return !says().empty() && says()[0] == "blocked"; })) << game.said();
            const Window other = coverTheScreen();
            giveFocus(other);
        }
        // Long enough for each change to be told (the pause bar opens at frame 90).
        waitUntil([&] { return says().size() >= want; }, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // and nothing more after it
        EXPECT_EQ(game.finish(true), 0) << game.said();
        EXPECT_EQ(says(), c.says) << game.said();
    }
}

// A remembered fullscreen restarted laid out at the windowed 1280x720 and scaled up, with
// stair-stepped edges; it lays out at the screen's own size, as a window left at a size does.
TEST_F(WindowTest, FullscreenLaysOutAtTheScreensOwnSize) {
    struct Case {
        const char* name;
        const char* kept; // window.json
        std::vector<std::string> args;
        std::string laidOut;
    };
    const std::string screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH);
    const Case cases[] = {
        {"a window left at a size", R"({"width": 1024, "height": 600, "fullscreen": false})", {}, "1024x600"},
        {"a fullscreen left so", R"({"width": 1280, "height": 720, "fullscreen": true})", {}, screen + " (fullscreen)"},
        {"--fullscreen", R"({"width": 1280, "height": 720, "fullscreen": false})", {"--fullscreen"},
         screen + " (fullscreen)"},
        {"--fullscreen with --size", nullptr, {"--fullscreen", "--size", "1280x720"}, "1280x720 (fullscreen)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path data = dir_ / ("data-" + std::to_string(i));
        fs::create_directories(data);
        if (c.kept) writeAll(data / "window.json", c.kept);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--verbose", "--frames", "30", "--data-dir", data.string()});
        Program game(args, dir_ / "game.err");
        EXPECT_EQ(game.finish(), 0) << game.said();
        EXPECT_NE(game.said().find("window: laid out at " + c.laidOut + "\n"), std::string::npos) << game.said();
    }
}

} // namespace
