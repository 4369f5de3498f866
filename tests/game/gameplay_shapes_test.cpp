// The shape file: reading, scaling, bad entries, a missing or broken file, and the shapes
// the build samples.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "tests/game/gameplay_fixture.h"

using engine::Vec2;
using game::PathParser;

namespace {

class ShapeFileTest : public gameplay_test::GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("vellora-shapes-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::FileUtils::getInstance()->setResourceRoot(dir_.string());
        engine::setLogQuiet(true);
    }
    void TearDown() override {
        engine::setLogQuiet(false);
        std::filesystem::remove_all(dir_);
        GameplayFixture::TearDown();
    }
    void write(const std::string& text) { std::ofstream(dir_ / "paths.json") << text; }
    std::filesystem::path dir_;
};

TEST_F(ShapeFileTest, ScalesByTheScreenHeightOrByABox) {
    start({1600, 1000});
    engine::FileUtils::getInstance()->setResourceRoot(dir_.string());
    write(R"({"a": {"points": [[50, 25], [0, 0.5]], "other": 1}})");
    auto parser = PathParser::getInstance();
    auto first = parser->pathData("a");
    ASSERT_EQ(first->points.size(), 2u);
    EXPECT_EQ(first->points[0], Vec2(500, 250));
    EXPECT_EQ(first->points[1], Vec2(0, 5));
    auto boxed = parser->pathData("a", {200, 100});
    EXPECT_EQ(boxed->points[0], Vec2(100, 25));

    // Every request is a record of its own; the file is read once.
    auto second = parser->pathData("a");
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->points, second->points);
    EXPECT_EQ(parser->getLoadCount(), 1);
}

TEST_F(ShapeFileTest, BadEntriesGiveEmptyShapesOrAreSkipped) {
    write(R"({"empty": {"points": []}, "nopoints": {"dots": []}, "notalist": {"points": 3}, "number": 4,
              "mixed": {"points": [[1, 2], [3], "x", [4, 5, 6], [null, 1], [1e300, 1], [1, -1e57], [7, 8]]}})");
    auto parser = PathParser::getInstance();
    for (const char* name : {"missing", "empty", "nopoints", "notalist", "number"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(parser->pathData(name)->points.empty());
    }
    // A shape a level needs but the file lacks leaves that level unwinnable: it is said.
    engine::setLogQuiet(false);
    testing::internal::CaptureStderr();
    parser->pathData("no such shape");
    const std::string logged = testing::internal::GetCapturedStderr();
    engine::setLogQuiet(true);
    EXPECT_NE(logged.find("has no shape \"no such shape\""), std::string::npos) << logged;

    auto mixed = parser->pathData("mixed", {100, 100});
    ASSERT_EQ(mixed->points.size(), 2u);
    EXPECT_EQ(mixed->points[1], Vec2(7, 8));
}

TEST_F(ShapeFileTest, MissingOrBrokenFileReadsEmptyAndIsTriedAgain) {
    auto parser = PathParser::getInstance();
    const int logged = engine::logOnceCount();
    EXPECT_TRUE(parser->pathData("a")->points.empty());
    EXPECT_TRUE(parser->pathData("a")->points.empty());
    EXPECT_EQ(engine::logOnceCount(), logged + 1); // said once, not every request

    write(R"({"a": {"points": [[1, 1]]})"); // cut short
    EXPECT_TRUE(parser->pathData("a")->points.empty());
    EXPECT_FALSE(parser->isLoaded());

    // Deep enough to overflow the stack of a recursive parser.
    write(std::string(1000000, '['));
    EXPECT_TRUE(parser->pathData("a")->points.empty());

    write(R"({"a": {"points": [[1, 1]]}})");
    EXPECT_EQ(parser->pathData("a")->points.size(), 1u);
}

// The shapes the build samples from their sources: dots evenly spaced all round.
TEST(ShippedShapes, AreSampledEvenlyInWalkingOrder) {
    engine::Director::resetInstance();
    engine::Director::getInstance()->setFrameSize({1280, 720});
    engine::FileUtils::getInstance()->setResourceRoot(VELLORA_RESOURCES);
    engine::FileUtils::getInstance()->setSearchPaths({"HD"});
    PathParser::resetInstance();
    for (const char* name : {"heart", "star", "triangle", "just_box"}) {
        SCOPED_TRACE(name);
        const auto pts = PathParser::getInstance()->pathData(name, {100, 100})->points;
        ASSERT_GT(pts.size(), 40u);
        // Steps are even along the outline, so a chord is never longer than a step and only
        // cuts shorter across a corner.
        std::vector<float> chords;
        for (size_t i = 0; i < pts.size(); ++i) chords.push_back(pts[i].distance(pts[(i + 1) % pts.size()]));
        std::sort(chords.begin(), chords.end());
        EXPECT_LT(chords.back(), 3.0f);
        EXPECT_NEAR(chords[chords.size() / 2], 2.7f, 0.2f);
    }
    PathParser::resetInstance();
}

} // namespace
