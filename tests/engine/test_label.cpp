// Text labels: size from the laid-out text, the content scale factor, letter colours,
// missing fonts and glyphs, and labels reaching the pixels of a software screenshot.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/SdlBackend.h"
#include "engine/scene/Label.h"

using namespace engine;

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no DejaVu Sans font installed";
        Director::resetInstance();
        setLogQuiet(true);
    }
    void TearDown() override { Director::resetInstance(); }
};

// The colour of the most opaque pixel in a column range of the label's picture.
Color4B strongestPixel(const Label& l, int x0, int x1) {
    SDL_Surface* s = l.getTexture()->getSurface();
    Color4B best(0, 0, 0, 0);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = row + x * 4;
            if (p[3] > best.a) best = Color4B(p[0], p[1], p[2], p[3]);
        }
    }
    return best;
}

} // namespace

TEST_F(LabelTest, SizeGrowsWithTheText) {
    Ref<Label> l = Label::createWithTTF("a", kFont, 20);
    ASSERT_TRUE(l);
    const Size one = l->getContentSize();
    EXPECT_GT(one.width, 0);
    EXPECT_GT(one.height, 15);
    l->setString("a longer text");
    const Size longer = l->getContentSize();
    EXPECT_GT(longer.width, one.width * 5);
    EXPECT_FLOAT_EQ(longer.height, one.height);
    l->setString("two\nlines");
    EXPECT_GT(l->getContentSize().height, one.height * 1.8f);
    l->setString("");
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
    EXPECT_EQ(l->getString(), "");
}

TEST_F(LabelTest, ContentSizeIsInPointsWhateverTheScaleFactor) {
    const Size at1 = Label::createWithTTF("Level 12", kFont, 24)->getContentSize();
    Director::getInstance()->setContentScaleFactor(2);
    Ref<Label> l = Label::createWithTTF("Level 12", kFont, 24);
    EXPECT_NEAR(l->getContentSize().width, at1.width, at1.width * 0.08f);
    EXPECT_NEAR(l->getContentSize().height, at1.height, at1.height * 0.08f);
    // The picture has twice the pixels, so the text stays crisp.
    EXPECT_NEAR(l->getTexture()->getPixelsHigh(), 2 * at1.height, 3);
}

TEST_F(LabelTest, LetterRangesTakeTheirOwnColourAndTheRestTheLabels) {
    Ref<Label> l = Label::createWithTTF("WWWWWWWW", kFont, 30);
    l->setColor(Color3B(209, 193, 160));
    l->setLetterColor(0, 3, Color3B(146, 211, 245));
    Renderer r;
    r.begin(Size(400, 400));
    l->draw(r, AffineTransform::identity());
    ASSERT_EQ(r.quads().size(), 1u);
    const int w = l->getTexture()->getPixelsWide();
    const Color4B left = strongestPixel(*l, 0, w / 2 - 4);
    const Color4B right = strongestPixel(*l, w / 2 + 4, w);
    EXPECT_EQ(left, Color4B(146, 211, 245, 255));
    EXPECT_EQ(right, Color4B(209, 193, 160, 255));
    // Painted colours are not tinted a second time.
    EXPECT_EQ(r.quads()[0].v[0].color, Color4B(255, 255, 255, 255));

    // A later tint repaints the letters outside the ranges.
    l->setColor(Color3B(0, 0, 0));
    r.begin(Size(400, 400));
    l->draw(r, AffineTransform::identity());
    EXPECT_EQ(strongestPixel(*l, w / 2 + 4, w), Color4B(0, 0, 0, 255));

    // Without ranges the letters are white and the label's colour tints the quad.
    l->clearLetterColors();
    r.begin(Size(400, 400));
    l->draw(r, AffineTransform::identity());
    EXPECT_EQ(strongestPixel(*l, 0, w), Color4B(255, 255, 255, 255));
    EXPECT_EQ(r.quads()[0].v[0].color, Color4B(0, 0, 0, 255));
}

TEST_F(LabelTest, LengthAndMissingGlyphsCountCodePoints) {
    Ref<Label> l = Label::createWithTTF("Größe 中", kFont, 20);
    EXPECT_EQ(l->getStringLength(), 7);
    EXPECT_EQ(l->missingGlyphs(), std::vector<char32_t>{U'中'});
    l->setString("plain text\nhere");
    EXPECT_TRUE(l->missingGlyphs().empty());
}

TEST_F(LabelTest, MissingFontLaysOutNothingAndLogsOnce) {
    const int before = logOnceCount();
    Ref<Label> l = Label::createWithTTF("hello", "fonts/no-such-font.ttf", 20);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
    l->setString("still usable");
    EXPECT_EQ(l->getString(), "still usable");
    Renderer r;
    r.begin(Size(100, 100));
    l->draw(r, AffineTransform::identity());
    EXPECT_TRUE(r.quads().empty());
    EXPECT_EQ(logOnceCount(), before + 1);
}

// Some widths and heights of a label's picture, divided by the scale factor and back, land
// a rounding step past the picture's edge; such labels ("1" at 1.5, every line at 2.4 in
// this font) once drew nothing at all while their neighbours drew.
TEST_F(LabelTest, EveryTextReachesTheScreenAtEveryScaleFactor) {
    const char* const texts[] = {"Chapter 1", "Chapter 1   0%", "Chapter 2", "hapter 1", "1"};
    for (const float scale : {0.75f, 1.0f, 1.5f, 2.4f}) {
        Director::resetInstance();
        Director::getInstance()->setContentScaleFactor(scale);
        auto backend = SdlBackend::createSoftware(400, 100);
        ASSERT_TRUE(backend);
        for (const char* text : texts) {
            Ref<Label> l = Label::createWithTTF(text, kFont, 30);
            l->setAnchorPoint(Vec2(0, 0));
            l->setPosition(10, 10);
            Renderer r;
            r.begin(Size(400, 100));
            l->visit(r, AffineTransform::identity(), true);
            backend->draw(r, Color3B::BLACK);
            int w = 0, h = 0;
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(backend->readPixels(w, h, rgba));
            int lit = 0;
            for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 128;
            // A stroke of the text is a few hundred pixels even for "1".
            EXPECT_GT(lit, 50) << "\"" << text << "\" at scale " << scale << ", picture "
                               << l->getTexture()->getPixelsWide() << "x" << l->getTexture()->getPixelsHigh();
        }
    }
}
