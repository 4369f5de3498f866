// Screens of a shape the levels are not made for (a portrait phone, a square window) show the
// game at the nearest proven shape between bars: every target of every level is on screen
// from the start, as on the shapes the levels are solved on, and taps and screenshots are
// those of the whole screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "program_run.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    float x, y;
};

void collectTargets(const rapidjson::Value& node, std::vector<Target>& out) {
    if (!node.IsObject()) return;
    if (node.HasMember("class") && std::string(node["class"].GetString()) == "Aim" && node["visible"].GetBool())
        out.push_back({node["world"][0].GetFloat(), node["world"][1].GetFloat()});
    if (node.HasMember("children"))
        for (const auto& child : node["children"].GetArray()) collectTargets(child, out);
}

// The targets of a level a frame after it opened, as fractions of the game's frame.
std::vector<Target> targetsAtTheStart(const fs::path& dir, int index, const std::string& size, float frameW,
                                      float frameH) {
    const fs::path dump = dir / "dump.json";
    std::vector<Target> targets;
    EXPECT_EQ(cli_test::runProgram({VELLORA_BIN, "--headless", "--level", std::to_string(index), "--size", size,
                                    "--frames", "2", "--data-dir", (dir / "data").string(), "--dump", dump.string()}),
              0);
    rapidjson::Document d;
    cli_test::readDump(dump, d);
    fs::remove_all(dir / "data");
    if (!d.IsObject()) return targets;
    collectTargets(d["scene"], targets);
    for (Target& t : targets) t = {t.x / frameW, t.y / frameH};
    return targets;
}

bool onScreen(const Target& t) { return t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1; }

TEST(LevelsShape, EveryTargetIsOnScreenAtTheStartOnAPortraitAndASquareScreen) {
    struct Screen {
        const char* size;
        float frameW, frameH; // the game's frame inside it
    };
    const Screen screens[] = {{"720x1280", 720, 540}, {"800x800", 800, 600}};
    const fs::path dir = cli_test::freshDir("vellora-shape");
    for (int index = 0; index < 68; ++index) {
        // The level as it is proven at 4:3. A level whose targets fly in from beyond its edges
        // has them where 4:3 has them, off the screen for now.
        const std::vector<Target> proven = targetsAtTheStart(dir, index, "1024x768", 1024, 768);
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(screen.size) + " level index " + std::to_string(index));
            const std::vector<Target> targets = targetsAtTheStart(dir, index, screen.size, screen.frameW, screen.frameH);
            ASSERT_EQ(targets.size(), proven.size());
            for (size_t i = 0; i < targets.size(); ++i) {
                EXPECT_TRUE(onScreen(targets[i]) || !onScreen(proven[i]))
                    << "a target off the screen at (" << targets[i].x << ", " << targets[i].y << ") of the frame";
                EXPECT_NEAR(targets[i].x, proven[i].x, 0.01f) << "target " << i << " is not where 4:3 has it";
                EXPECT_NEAR(targets[i].y, proven[i].y, 0.01f) << "target " << i << " is not where 4:3 has it";
            }
        }
    }
    fs::remove_all(dir);
}

// The width, height and the RGB of a pixel of a PNG file.
bool pngPixel(const fs::path& file, int x, int y, int& w, int& h, unsigned char rgb[3]) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    w = s->w;
    h = s->h;
    const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
    for (int k = 0; k < 3; ++k) rgb[k] = p[k];
    SDL_FreeSurface(s);
    return true;
}

TEST(LevelsShape, APortraitScreenTapsAndShowsTheGameBetweenBars) {
    const fs::path dir = cli_test::freshDir("vellora-portrait");
    // The first level's replay at 4:3, its tap at the portrait screen's centre.
    test_support::writeAll(dir / "in.txt", "179 down 360 640\n180 up 360 640\n");
    const fs::path shot = dir / "shot.png", dump = dir / "dump.json";
    ASSERT_EQ(cli_test::runProgram({VELLORA_BIN, "--headless", "--level", "0", "--size", "720x1280", "--frames", "400",
                                    "--input", (dir / "in.txt").string(), "--data-dir", (dir / "data").string(),
                                    "--screenshot", shot.string() + "@60", "--dump", dump.string()}),
              0);
    rapidjson::Document d;
    cli_test::readDump(dump, d);
    ASSERT_TRUE(d.IsObject());
    EXPECT_GE(d["game"]["completed"].GetInt(), 1) << "the tap at the screen's centre did not win the first level";
    int w = 0, h = 0;
    unsigned char bar[3]{}, frame[3]{};
    ASSERT_TRUE(pngPixel(shot, 5, 5, w, h, bar));
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 1280);
    EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << "the bar above the frame is not black";
    ASSERT_TRUE(pngPixel(shot, 5, 640, w, h, frame));
    EXPECT_GT(frame[0] + frame[1] + frame[2], 0) << "the frame's background is missing";
    fs::remove_all(dir);
}

TEST(LevelsShape, VerboseSaysWhichShapeTheGameIsLaidOutAt) {
    struct Case {
        const char* size;
        const char* says;
    };
    const Case cases[] = {
        {"720x1280", "narrower than 4:3, which the levels are not made for: the game is laid out at 720x540 (4:3)"},
        {"3440x1440", "wider than 21:9, which the levels are not made for: the game is laid out at 3413x1440 (21:9)"},
        {"1280x720", "laid out at the screen's own 1280x720 (nearest shape 16:9)"},
    };
    const fs::path dir = cli_test::freshDir("vellora-verbose-shape");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string command = std::string(VELLORA_BIN) + " --headless --verbose --frames 2 --size " + c.size +
                                    " --data-dir " + (dir / "data").string() + " 2>&1";
        std::string said;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) said.append(buf, n);
            EXPECT_EQ(::pclose(out), 0) << said;
        }
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        fs::remove_all(dir / "data");
    }
    fs::remove_all(dir);
}

} // namespace
