// The window as the player left it, read back on the next run; --size and --fullscreen win.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop/WindowState.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;
using desktop::WindowState;

// Checks that a window state survives a save and a load, that a damaged window.json yields
// nothing, and that start-up flags are laid over the kept state. Each test gets a fresh directory,
// removed with its contents afterwards, so no test reads a file another one wrote. The flags test
// touches no file: it hands the options and the kept state straight to startWindowState.
class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vellora-window-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(WindowStateTest, WhatIsSavedIsReadBack) {
    EXPECT_FALSE(desktop::loadWindowState(dir.string()).has_value()); // a first run
    // The second round saves over the first one's file, so a save must replace what was there.
    for (const WindowState s : {WindowState{1600, 900, true}, WindowState{800, 600, false}}) {
        std::string error;
        ASSERT_TRUE(desktop::saveWindowState(dir.string(), s, error)) << error;
        EXPECT_EQ(desktop::loadWindowState(dir.string()), s);
    }
}

TEST_F(WindowStateTest, AFileThatIsNotAWindowStateIsIgnored) {
    const char* files[] = {
        "",
        "not json",
        "[1280, 720]",
        R"({"width": 1280})",
        R"({"width": 0, "height": 720})",
        R"({"width": 1280, "height": 99999})",
        R"({"width": "1280", "height": 720})",
        R"({"width": 1280.5, "height": 720})",
        // A value that is not its type, or one given twice, is damage too.
        R"({"width": 1280, "height": 720, "fullscreen": "yes"})",
        R"({"width": 1280, "height": 720, "width": 640})",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        // The name must be the one loadWindowState reads; under another the load would find no
        // file and the check would pass untested.
        test_support::writeAll(dir / "window.json", text);
        EXPECT_FALSE(desktop::loadWindowState(dir.string()).has_value());
    }
}

TEST_F(WindowStateTest, FlagsOverrideWhatWasKept) {
    struct Case {
        const char* what;
        bool sizeGiven, fullscreenGiven;
        std::optional<WindowState> kept;
        WindowState opens;
    };
    const Case cases[] = {
        {"nothing kept: the defaults", false, false, std::nullopt, {1280, 720, false}},
        {"kept", false, false, WindowState{1600, 900, true}, {1600, 900, true}},
        {"--size wins over the kept size, not over fullscreen", true, false, WindowState{1600, 900, true},
         {640, 360, true}},
        {"--fullscreen", false, true, WindowState{1600, 900, false}, {1600, 900, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Options o;
        if (c.sizeGiven) {
            // 640x360 is neither the default nor a kept size, so it can only have come from the
            // options.
            o.width = 640;
            o.height = 360;
            o.sizeGiven = true;
        }
        o.fullscreen = c.fullscreenGiven;
        EXPECT_EQ(desktop::startWindowState(o, c.kept), c.opens);
    }
}

} // namespace
