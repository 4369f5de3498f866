// Screen metrics: size classes, picture folders, content scale and the 4:3 test.
#include "tests/game/frame_fixture.h"

using game::SpaceDirector;

namespace {
// Checks how the frame size is turned into a size class, a picture folder and scale factors.
// SpaceDirector is a singleton that takes the device size once, so a test that wants another
// screen sets the frame size first and then resets the instance. The content scale is different:
// it is read from the engine's director on each call.
class FrameSpace : public frame_test::FrameFixture {};
} // namespace

TEST_F(FrameSpace, SizeClasses) {
    struct Case {
        float w, h;
        unsigned type;
        const char* folder;
        float scale, font, aspect;
        bool is4to3;
    };
    // The aspect is the shorter side over the longer. The scale is a base width over the frame
    // width, 320 for SD, 768 for HD and 1536 for HDR; SD and HD also divide by 0.8. So 1280 wide
    // gives 768 / (0.8 * 1280) = 0.75, and 1920 wide gives 1536 / 1920 = 0.8.
    const Case cases[] = {
        {320, 480, 1, "SD", 1.25f, 0.565f, 320.0f / 480, false},
        {480, 800, 2, "HD", 2.0f, 1.125f, 0.6f, false},
        {768, 1024, 2, "HD", 1.25f, 1.125f, 0.75f, true},
        {1080, 1920, 3, "HDR", 1536.0f / 1080, 2.25f, 1080.0f / 1920, false},
        // Landscape: the class comes from the height, the scale from the width.
        {1920, 1080, 3, "HDR", 0.8f, 2.25f, 1080.0f / 1920, false},
        {1280, 720, 2, "HD", 0.75f, 1.125f, 720.0f / 1280, false},
        {480, 320, 1, "SD", 320.0f / (0.8f * 480), 0.565f, 320.0f / 480, false},
        {1024, 768, 2, "HD", 768.0f / (0.8f * 1024), 1.125f, 0.75f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
        engine::Director::getInstance()->setFrameSize({c.w, c.h});
        // Must follow the new frame size; the old instance would go on answering for the previous
        // case.
        SpaceDirector::resetInstance();
        auto space = SpaceDirector::getInstance();
        EXPECT_EQ(space->getDeviceSizeType(), c.type);
        EXPECT_EQ(space->getResourceSearchPaths(), std::vector<std::string>{c.folder});
        EXPECT_FLOAT_EQ(space->getContentScaleFactor(), c.scale);
        EXPECT_FLOAT_EQ(space->getFontScaleFactor(), c.font);
        EXPECT_FLOAT_EQ(space->getAspectRatio(), c.aspect);
        EXPECT_EQ(space->isAspectRatio4to3(), c.is4to3);
    }
}

TEST_F(FrameSpace, DeviceSizeIsReadOnce) {
    auto space = SpaceDirector::getInstance();
    EXPECT_EQ(space->getDeviceSize(), engine::Size(1280, 720));
    engine::Director::getInstance()->setFrameSize({320, 480});
    EXPECT_EQ(space->getDeviceSize(), engine::Size(1280, 720));
    // Still HD from the first 720-high frame; a fresh reading of 320x480 would give class 1.
    EXPECT_EQ(space->getDeviceSizeType(), 2u);
    EXPECT_EQ(SpaceDirector::getInstance().get(), space.get());
}

TEST_F(FrameSpace, FontSizesFollowTheContentScale) {
    auto space = SpaceDirector::getInstance();
    engine::Director::getInstance()->setContentScaleFactor(0.75f);
    // The HD font factor is 1.125, so 40 becomes 60 here and 22.5 at a content scale of 2.
    EXPECT_FLOAT_EQ(space->getScaledFontSize(40), 40 * 1.125f / 0.75f);
    engine::Director::getInstance()->setContentScaleFactor(2.0f);
    EXPECT_FLOAT_EQ(space->getScaledFontSize(40), 40 * 1.125f / 2.0f);
}
