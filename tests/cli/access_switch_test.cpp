// One switch plays the whole way: from the first start in a fresh data folder, presses of
// one switch alone (the tap key and a click, each where it happens to be) win the first
// level, open the pause bar from the next one and take the player back to the menu.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;

struct Stage {
    int frames;          // the run ends after this many
    const char* scene;   // where it is then
    int completed;       // progress then
    const char* focused; // what the frame is on ("" in play, or anywhere on its way)
    bool framed;         // a frame is on screen
};

TEST(SwitchPlay, SwitchPressesAloneWinALevelAndReachTheMenu) {
    // The loading scene gives way to the first level at frame 261 of a first start; its one
    // tap wins from 120 to 239 frames into the level. The next level opens at about 700.
    const std::string script = "450 key tap-down\n"
                               "452 key tap-up\n"
                               // A long press in the second level: the pause bar opens with
                               // its menu button framed.
                               "900 key tap-down\n"
                               "1000 key tap-up\n"
                               // A click far from any button presses the framed one.
                               "1030 down 40 40\n"
                               "1031 up 40 40\n";
    const Stage stages[] = {
        {440, "GameScene", 0, "", false},
        {880, "GameScene", 1, "", false},
        {1020, "GameScene", 1, "menu", true},
        {1300, "MainMenu", 1, "", true}, // and the menu's scan goes on
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.frames);
        const fs::path dir = cli_test::freshDir("vellora-switch");
        test_support::writeAll(dir / "in.txt", script);
        const int status = cli_test::runProgram(
            {VELLORA_BIN, "--headless", "--data-dir", (dir / "data").string(), "--pref", "scanStep=1000", "--frames",
             std::to_string(s.frames), "--input", (dir / "in.txt").string(), "--dump", (dir / "dump.json").string()});
        ASSERT_EQ(status, 0);
        rapidjson::Document dump;
        cli_test::readDump(dir / "dump.json", dump);
        ASSERT_TRUE(dump.IsObject());
        const auto& game = dump["game"];
        EXPECT_STREQ(game["scene"].GetString(), s.scene);
        EXPECT_EQ(game["completed"].GetInt(), s.completed);
        if (*s.focused) {
            EXPECT_STREQ(game["focus"]["item"].GetString(), s.focused);
        }
        EXPECT_EQ(game["focus"]["shown"].GetBool(), s.framed);
        fs::remove_all(dir);
    }
}

} // namespace
