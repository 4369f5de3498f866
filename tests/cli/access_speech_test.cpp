// Speech in a headless run: what would have been said is in the dump's events, in the game's
// language, and nothing at all is said while the setting is off. A first start with one tap:
// the first level begins (with its hint), is won, and the next begins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> spoken(const rapidjson::Document& dump) {
    std::vector<std::string> lines;
    for (const auto& e : dump["events"].GetArray())
        if (std::string(e["service"].GetString()) == "speech") lines.emplace_back(e["args"][0].GetString());
    return lines;
}

TEST(SpeechSays, ALevelBegunAndWonInTheGamesLanguageAndNothingWhileOff) {
    struct Case {
        std::vector<std::string> prefs;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {{}, {}},
        {{"speech=1"}, {"Level 1", "tap to hit", "Level 1 completed", "Level 2", "blue shoots first"}},
        {{"speech=1", "qx_lang=4"}, {"Niveau 1", "appuyez pour frapper", "Niveau 1 terminé", "Niveau 2", "blue shoots first"}},
        {{"speech=1", "qx_lang=6"}, {"レベル 1", "tap to hit", "レベル 1 クリア", "レベル 2", "blue shoots first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.empty() ? "off" : c.said.front());
        const fs::path dir = cli_test::freshDir("vellora-speech");
        // The loading scene gives way to the first level at frame 261 of a first start; its one
        // tap wins from 120 to 239 frames into the level; the next opens at about 700.
        test_support::writeAll(dir / "in.txt", "450 down 640 360\n451 up 640 360\n");
        std::vector<std::string> args = {VELLORA_BIN, "--headless", "--data-dir", (dir / "data").string(),
                                          "--frames", "880", "--input", (dir / "in.txt").string(),
                                          "--dump", (dir / "dump.json").string()};
        for (const std::string& p : c.prefs) {
            args.push_back("--pref");
            args.push_back(p);
        }
        ASSERT_EQ(cli_test::runProgram(args), 0);
        rapidjson::Document dump;
        cli_test::readDump(dir / "dump.json", dump);
        ASSERT_TRUE(dump.IsObject());
        EXPECT_EQ(dump["game"]["completed"].GetInt(), 1);
        EXPECT_EQ(spoken(dump), c.said);
        fs::remove_all(dir);
    }
}

} // namespace
