// The keyboard through input scripts: the tap key plays a level as the mouse does, a held
// tap key slows time, and a headless run keeps its standard output for results.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "program_run.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;
using test_support::readAll;
using test_support::writeAll;

struct Dumped {
    int status = -1;
    rapidjson::Document dump;
};

Dumped playLevel0(const fs::path& dir, const std::string& script, const std::string& frames) {
    writeAll(dir / "in.txt", script);
    Dumped d;
    d.status = cli_test::runProgram({VELLORA_BIN, "--headless", "--data-dir", (dir / "data").string(), "--level", "0",
                                     "--frames", frames, "--input", (dir / "in.txt").string(), "--dump",
                                     (dir / "dump.json").string()});
    cli_test::readDump(dir / "dump.json", d.dump);
    return d;
}

TEST(DesktopKeys, TheTapKeyWinsTheFirstLevelAsTheMouseDoes) {
    // The mouse's winning replay, its presses turned into the tap key.
    const std::string mouse = readAll(fs::path(VELLORA_SOURCE_DIR) / "tests/replays/000.txt");
    ASSERT_FALSE(mouse.empty());
    std::string keys = std::regex_replace(mouse, std::regex(R"(\bdown [-0-9.e]+ [-0-9.e]+)"), "key tap-down");
    keys = std::regex_replace(keys, std::regex(R"(\bup [-0-9.e]+ [-0-9.e]+)"), "key tap-up");
    ASSERT_NE(keys.find("key tap-down"), std::string::npos);
    for (const std::string& script : {mouse, keys}) {
        SCOPED_TRACE(script);
        const fs::path dir = cli_test::freshDir("vellora-keys");
        Dumped d = playLevel0(dir, script, "900");
        ASSERT_EQ(d.status, 0);
        ASSERT_TRUE(d.dump.IsObject());
        EXPECT_GE(d.dump["game"]["completed"].GetInt(), 1);
        fs::remove_all(dir);
    }
}

TEST(DesktopKeys, AHeldTapKeySlowsTimeUntilReleased) {
    struct Case {
        const char* script;
        bool slowed;
    };
    // Ten frames after the press, before the launched dot reaches its target.
    const Case cases[] = {
        {"120 key tap-down\n", true},
        {"120 down 640 360\n", true}, // as a held mouse button does
        {"120 key tap-down\n121 key tap-up\n", false},
        {"100 key tap-up\n", false}, // a release with no press does nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const fs::path dir = cli_test::freshDir("vellora-keys");
        Dumped d = playLevel0(dir, c.script, "130");
        ASSERT_EQ(d.status, 0);
        ASSERT_TRUE(d.dump.IsObject());
        const double scale = d.dump["timeScale"].GetDouble();
        if (c.slowed)
            EXPECT_LT(scale, 0.9);
        else
            EXPECT_DOUBLE_EQ(scale, 1.0);
        fs::remove_all(dir);
    }
}

} // namespace
