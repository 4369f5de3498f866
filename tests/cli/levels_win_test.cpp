// The first three levels won (and not won) through the headless program, as a new player's
// first minute: the taps of an input script, the progress read back from the dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "program_run.h"

namespace {

struct LevelRun {
    int exitCode = -1;
    int completed = -1;
};

// One tap a frame listed, at the middle of a 1280 × 720 window.
std::string taps(const std::vector<int>& frames) {
    std::ostringstream s;
    for (int f : frames) s << f << " down 640 360\n" << f + 2 << " up 640 360\n";
    return s.str();
}

LevelRun playLevel(int index, const std::vector<int>& tapFrames, int frames) {
    const auto dir = cli_test::freshDir("vellora-levels-cli");
    std::ofstream(dir / "input.txt") << taps(tapFrames);
    LevelRun run;
    run.exitCode = cli_test::runProgram({VELLORA_BIN, "--headless", "--frames", std::to_string(frames), "--level",
                                         std::to_string(index), "--data-dir", (dir / "data").string(), "--input",
                                         (dir / "input.txt").string(), "--dump", (dir / "dump.json").string()});
    rapidjson::Document dump;
    cli_test::readDump(dir / "dump.json", dump);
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
