// Drawing: the draw list and its batches, sprite quads, the texture cache, the software
// backend's pixels, clipping and the motion streak.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/AheadLoader.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlBackend.h"
#include "engine/scene/ClippingNode.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/MotionStreak.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

#include "tests/support/FileText.h"
#include "tests/support/SoftwareWindow.h"

namespace {

// Follows a picture from its file to the pixels on screen, checking each stage on its own. Nodes
// are visited into a Renderer, which collects quads and clip commands in a draw list; tests read
// that list directly or hand it to an SdlBackend and read the pixels back. The order within a
// frame is begin, visit, draw, readPixels. Each test has its own resource folder and a new
// Director, and so a new texture cache and the usual scale factor, while the log setting and
// FileUtils are shared by the whole process. Positions are in points with y up; surfaces and
// texture coordinates run down from the top.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::resetInstance();
        setLogQuiet(true);
        // With the test's name beside the process id, neither tests run in separate processes nor
        // tests that follow each other in one process find each other's pictures.
        dir_ = std::filesystem::temp_directory_path() /
               ("vellora-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        FileUtils::getInstance()->setResourceRoot(dir_.string());
        FileUtils::getInstance()->setSearchPaths({});
    }
    void TearDown() override {
        std::error_code ec;
        // This overload reports through ec and does not throw on a file system error, so the two
        // resets below are reached even when the folder cannot be removed.
        std::filesystem::remove_all(dir_, ec);
        FileUtils::getInstance()->setResourceRoot("");
        Director::resetInstance();
    }
    // Writes a PNG of one colour into the resource folder.
    void writePng(const std::string& name, int w, int h, Color4B c) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        std::filesystem::create_directories((dir_ / name).parent_path());
        // An ASSERT returns from the function it stands in, which must return void. A failed save
        // therefore ends this helper and marks the test as failed, but the calling test goes on.
        ASSERT_EQ(IMG_SavePNG(s, (dir_ / name).c_str()), 0);
        SDL_FreeSurface(s);
    }
    // A PNG whose picture data no longer matches its checksum.
    void writeDamagedPng(const std::string& name) {
        writePng(name, 16, 16, Color4B(0, 255, 0, 255));
        std::string png = test_support::readAll(dir_ / name);
        const size_t data = png.find("IDAT");
        ASSERT_NE(data, std::string::npos);
        // The chunk's data starts after the four letters, at data + 4, with the two bytes of a
        // zlib header, so data + 6 is the first byte of the compressed stream. XOR with a non-zero
        // value is sure to change it, while the checksum at the chunk's end stays as it was
        // written.
        png[data + 6] = static_cast<char>(png[data + 6] ^ 0x55);
        test_support::writeAll(dir_ / name, png);
    }
    std::filesystem::path dir_;
};

// A white square from (10, 10) to (20, 20).
Quad plainQuad() {
    // Corners go round from the lower left: lower left, lower right, upper right, upper left.
    // Texture v runs down the picture while y runs up, so the two lower corners have v = 1.
    Quad q;
    q.v[0] = Vertex{10, 10, 0, 1, Color4B(255, 255, 255, 255)};
    q.v[1] = Vertex{20, 10, 1, 1, Color4B(255, 255, 255, 255)};
    q.v[2] = Vertex{20, 20, 1, 0, Color4B(255, 255, 255, 255)};
    q.v[3] = Vertex{10, 20, 0, 0, Color4B(255, 255, 255, 255)};
    return q;
}

// Pixel colour at (x, y) in points, y up, from a backend of the given height.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Color4B at(int x, int yUp) const {
        // Rows are stored from the top, so y has to be turned over: in a picture 48 high, y = 30
        // is row 48 - 1 - 30 = 17. There is no range check, so x and yUp must lie inside the
        // picture.
        const int row = h - 1 - yUp;
        const uint8_t* p = &rgba[(static_cast<size_t>(row) * w + x) * 4];
        return Color4B(p[0], p[1], p[2], p[3]);
    }
};

// Draws one frame of root and returns its pixels. The Renderer is new on each call, so nothing in
// the draw list carries over from one call to the next, while whatever the backend keeps between
// frames does. Callers pass a size equal to the backend's own, so that one point is one pixel.
Pixels render(SdlBackend& backend, Node& root, Size size, Color3B clear = Color3B::BLACK) {
    Renderer r;
    r.begin(size);
    root.visit(r, AffineTransform::identity(), true);
    backend.draw(r, clear);
    Pixels px;
    backend.readPixels(px.w, px.h, px.rgba);
    return px;
}

// A sprite without a texture, whose texture rectangle only gives it a size, so it shows as a plain
// block of its colour. The anchor is moved to the lower left corner to make (x, y) that corner: a
// block at (20, 30) of 10 × 8 covers x 20 to 29 and y 30 to 37.
Ref<Sprite> rectSprite(float x, float y, float w, float h, Color3B color) {
    Ref<Sprite> s = Sprite::create();
    s->setTextureRect(Rect(0, 0, w, h));
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(x, y);
    s->setColor(color);
    return s;
}

} // namespace

// ---- the draw list ----

TEST_F(RenderTest, ConsecutiveQuadsBatchByTextureAndBlend) {
    Ref<Texture> a = Texture::createSolid(2, 2, Color4B(255, 0, 0, 255), "a");
    Ref<Texture> b = Texture::createSolid(2, 2, Color4B(0, 255, 0, 255), "b");
    struct Step { Texture* tex; BlendMode blend; };
    struct Case { const char* name; std::vector<Step> steps; std::vector<uint32_t> batchSizes; };
    // Quads join a batch only when they follow directly on others with the same texture and blend
    // mode. The order of drawing decides what lies on top, so a, b, a must stay three batches and
    // not be sorted into two. Quads without a texture count as sharing one.
    const std::vector<Case> cases = {
        {"same texture", {{a, BlendMode::Alpha}, {a, BlendMode::Alpha}, {a, BlendMode::Alpha}}, {3}},
        {"texture change", {{a, BlendMode::Alpha}, {b, BlendMode::Alpha}, {a, BlendMode::Alpha}}, {1, 1, 1}},
        {"blend change", {{a, BlendMode::Alpha}, {a, BlendMode::Additive}, {a, BlendMode::Additive}}, {1, 2}},
        {"untextured run", {{nullptr, BlendMode::Alpha}, {nullptr, BlendMode::Alpha}, {b, BlendMode::Alpha}}, {2, 1}},
    };
    for (const Case& c : cases) {
        Renderer r;
        r.begin(Size(100, 100));
        for (const Step& s : c.steps) r.addQuad(plainQuad(), s.tex, s.blend);
        std::vector<uint32_t> sizes;
        uint32_t next = 0;
        for (const DrawCommand& cmd : r.commands()) {
            ASSERT_EQ(cmd.kind, DrawCommand::Kind::Quads) << c.name;
            // Batches must cover the quad list without gap or overlap, each starting where the one
            // before ended: 0, 1, 2 for the texture change, 0 and 2 for the untextured run.
            EXPECT_EQ(cmd.firstQuad, next) << c.name;
            next += cmd.quadCount;
            sizes.push_back(cmd.quadCount);
        }
        EXPECT_EQ(sizes, c.batchSizes) << c.name;
        EXPECT_EQ(r.quads().size(), c.steps.size()) << c.name;
    }
}

TEST_F(RenderTest, ClipCommandsSplitBatchesAndStencilQuadsStayOffScreen) {
    Renderer r;
    r.begin(Size(100, 100));
    r.addQuad(plainQuad(), nullptr, BlendMode::Alpha);
    r.beginStencil();
    r.addQuad(plainQuad(), nullptr, BlendMode::Alpha);
    r.addQuad(plainQuad(), nullptr, BlendMode::Alpha);
    // Both start at a value that is not expected, so the checks below fail if endStencil leaves
    // either of them unwritten.
    uint32_t first = 99, count = 99;
    r.endStencil(first, count);
    // The index counts within the stencil's own list. One quad had already gone to the screen's
    // list, yet the stencil's range starts at 0.
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 2u);
    r.pushClip(Rect(1, 2, 30, 40), first, count, 0.05f, false);
    r.addQuad(plainQuad(), nullptr, BlendMode::Alpha);
    r.popClip();
    r.addQuad(plainQuad(), nullptr, BlendMode::Alpha);

    using K = DrawCommand::Kind;
    std::vector<K> kinds;
    for (const DrawCommand& c : r.commands()) kinds.push_back(c.kind);
    // The stencil's two quads leave no command of their own; they are reached only through the
    // range given to pushClip. Each side of the clip starts a new batch, although all three quads
    // on screen share texture and blend mode.
    EXPECT_EQ(kinds, (std::vector<K>{K::Quads, K::PushClip, K::Quads, K::PopClip, K::Quads}));
    EXPECT_EQ(r.quads().size(), 3u);
    EXPECT_EQ(r.stencilQuads().size(), 2u);
    EXPECT_EQ(r.commands()[1].clipRect, Rect(1, 2, 30, 40));
    EXPECT_FLOAT_EQ(r.commands()[1].alphaThreshold, 0.05f);

    // A new frame starts empty.
    r.begin(Size(100, 100));
    EXPECT_TRUE(r.commands().empty());
    EXPECT_TRUE(r.stencilQuads().empty());
}

// A quad over (x0, y0)-(x1, y1) of one colour.
Quad quadOver(float x0, float y0, float x1, float y1, Color4B c = Color4B(255, 255, 255, 255)) {
    // v[0] is the lower left corner and v[2] the upper right one. The clip steps in the next test
    // rely on this to read the rectangle back out of the quad.
    Quad q;
    q.v[0] = Vertex{x0, y0, 0, 1, c};
    q.v[1] = Vertex{x1, y0, 1, 1, c};
    q.v[2] = Vertex{x1, y1, 1, 0, c};
    q.v[3] = Vertex{x0, y1, 0, 0, c};
    return q;
}

// Feeds each list of steps through the renderer twice. With culling on, the quads, batches and
// clear colour must match the table; with culling off, every quad submitted must still be in the
// list and no clear colour is taken. The second pass shows that a missing quad was dropped by
// culling and not lost some other way.
TEST_F(RenderTest, ListKeepsOnlyWhatShows) {
    Ref<Texture> opaque = Texture::createSolid(2, 2, Color4B(9, 9, 9, 255), "opaque");
    // One step short of full opacity. Such a picture, stretched over the whole screen, still lets
    // a little through, so what lies under it has to stay.
    Ref<Texture> seeThrough = Texture::createSolid(2, 2, Color4B(9, 9, 9, 254), "see-through");
    const Color4B grey(40, 50, 60, 255);
    const Quad sprite = quadOver(10, 10, 20, 20), screen = quadOver(0, 0, 100, 100, grey);
    Quad oneCornerSeen = quadOver(10, 10, 20, 20, Color4B(255, 255, 255, 0)); // a streak's head
    // A quad may be dropped for its opacity only when all four corners are at 0. Here three are,
    // but the colours blend across the quad towards the fourth, so part of it shows.
    oneCornerSeen.v[2].color.a = 10;
    enum Op { Add, Clip, InvertedClip, EndClip };
    struct Step {
        Op op;
        Quad q = {};
        Texture* tex = nullptr;
        BlendMode blend = BlendMode::Alpha;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Both numbers are for the pass with culling on. Stencil quads count in neither of them.
        uint32_t drawn, batches;
        bool clears; // the bottom quad became the clear colour (grey)
    };
    // A cover that is untextured, fully opaque, plainly blended, outside any clip and over the
    // whole screen becomes the clear colour, and all before it goes: "under a plain cover" submits
    // four quads and draws the last one. An opaque picture hides what is under it too but stays a
    // quad itself. With two covers the later one gives the colour. The clear colour painted again
    // is dropped only while nothing lies between it and the background. Removing a quad, or a clip
    // left empty, lets its neighbours join in one batch.
    const std::vector<Case> cases = {
        {"at opacity 0", {{Add, sprite}, {Add, quadOver(10, 10, 20, 20, Color4B(255, 255, 255, 0))}}, 1, 1, false},
        {"one corner seen", {{Add, oneCornerSeen}}, 1, 1, false},
        {"off screen", {{Add, quadOver(-20, 10, -1, 20)}, {Add, quadOver(10, 101, 20, 120)}}, 0, 0, false},
        {"touching the edge", {{Add, quadOver(100, 10, 120, 20)}, {Add, quadOver(-5, 0, 0, 100)}}, 0, 0, false},
        {"a sliver on screen", {{Add, quadOver(99.5f, 10, 120, 20)}}, 1, 1, false},
        {"outside its clip", {{Clip, quadOver(0, 0, 50, 50)}, {Add, quadOver(60, 60, 70, 70)}, {EndClip}}, 0, 0, false},
        {"in the pixel its clip rounds out to", {{Clip, quadOver(0, 0, 50.5f, 50)}, {Add, quadOver(50.2f, 10, 60, 20)}, {EndClip}}, 1, 1, false},
        {"around an inverted clip", {{InvertedClip, quadOver(0, 0, 50, 50)}, {Add, quadOver(60, 60, 70, 70)}, {EndClip}}, 1, 1, false},
        {"a run split by a dropped quad", {{Add, sprite, opaque}, {Add, quadOver(-9, 0, -1, 9)}, {Add, sprite, opaque}}, 2, 1, false},
        {"under a plain cover", {{Add, sprite}, {Clip, quadOver(0, 0, 50, 50)}, {Add, sprite}, {EndClip}, {Add, screen}, {Add, sprite, opaque}}, 1, 1, true},
        {"under the last of two covers", {{Add, quadOver(-5, -5, 105, 105)}, {Add, sprite}, {Add, screen}}, 0, 0, true},
        {"under a picture cover", {{Add, sprite}, {Add, screen, opaque}, {Add, sprite}}, 2, 2, false},
        {"a see-through picture", {{Add, sprite}, {Add, screen, seeThrough}}, 2, 2, false},
        {"a cover not quite opaque", {{Add, sprite}, {Add, quadOver(0, 0, 100, 100, Color4B(40, 50, 60, 254))}}, 2, 1, false},
        {"an added cover", {{Add, sprite}, {Add, screen, nullptr, BlendMode::Additive}}, 2, 2, false},
        {"a cover short of the edge", {{Add, sprite}, {Add, quadOver(0, 0, 100, 99.5f, grey)}}, 2, 1, false},
        {"a cover inside a clip", {{Add, sprite}, {Clip, quadOver(0, 0, 100, 100)}, {Add, screen}, {EndClip}}, 2, 2, false},
        {"the clear colour painted again", {{Add, screen}, {Add, quadOver(10, 10, 50, 50, grey)}, {Add, sprite}}, 1, 1, true},
        {"the clear colour over a sprite", {{Add, screen}, {Add, sprite}, {Add, quadOver(10, 10, 50, 50, grey)}}, 2, 1, true},
        {"a clip left empty", {{Add, sprite}, {Clip, quadOver(0, 0, 50, 50)}, {Add, quadOver(60, 60, 70, 70)}, {EndClip}, {Add, sprite}}, 2, 1, false},
    };
    for (const Case& c : cases) {
        for (bool culling : {true, false}) {
            Renderer r;
            r.setCulling(culling);
            r.begin(Size(100, 100));
            uint32_t submitted = 0;
            for (const Step& s : c.steps) {
                switch (s.op) {
                case Add: r.addQuad(s.q, s.tex, s.blend); ++submitted; break;
                case Clip:
                case InvertedClip:
                    r.beginStencil();
                    r.addQuad(s.q, nullptr, BlendMode::Alpha);
                    {
                        uint32_t first = 0, count = 0;
                        r.endStencil(first, count);
                        // The rectangle is rebuilt from the lower left and upper right corners. A
                        // threshold of 1 takes the stencil's whole quad, whatever its alpha, so
                        // the rectangle alone decides what shows.
                        r.pushClip(Rect(s.q.v[0].x, s.q.v[0].y, s.q.v[2].x - s.q.v[0].x, s.q.v[2].y - s.q.v[0].y),
                                   first, count, 1, s.op == InvertedClip);
                    }
                    break;
                case EndClip: r.popClip(); break;
                }
            }
            r.end();
            EXPECT_EQ(r.stats().quadsSubmitted, submitted) << c.name;
            EXPECT_EQ(r.stats().quadsDrawn, culling ? c.drawn : submitted) << c.name << " culling " << culling;
            EXPECT_EQ(r.quads().size(), r.stats().quadsDrawn) << c.name;
            if (culling) {
                EXPECT_EQ(r.stats().batches, c.batches) << c.name;
                // Looks at neighbouring commands, from the second one on, for a push followed
                // directly by its pop. A clip whose quads were all dropped must take both of its
                // commands with it.
                for (size_t i = 1; i < r.commands().size(); ++i)
                    EXPECT_FALSE(r.commands()[i - 1].kind == DrawCommand::Kind::PushClip &&
                                 r.commands()[i].kind == DrawCommand::Kind::PopClip)
                        << c.name << ": a clip with nothing inside";
            }
            EXPECT_EQ(r.hasClearColor(), culling && c.clears) << c.name;
            if (r.hasClearColor()) {
                EXPECT_EQ(r.clearColor(), Color3B(40, 50, 60)) << c.name;
            }
        }
    }
}

TEST_F(RenderTest, StencilKeepsItsQuadsAtOpacityZero) {
    Renderer r;
    r.begin(Size(100, 100));
    r.beginStencil();
    // The same invisible quad would be dropped from the screen's list. In a stencil it still gives
    // the shape, so it is kept, and it does not count as a quad submitted for drawing.
    r.addRect(Rect(0, 0, 10, 10), AffineTransform::identity(), nullptr, Rect(0, 0, 1, 1), Color4B(0, 0, 0, 0),
              BlendMode::Alpha);
    uint32_t first = 0, count = 0;
    r.endStencil(first, count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(r.stats().quadsSubmitted, 0u);
}

// ---- sprites ----

TEST_F(RenderTest, RotatedSpriteQuadHasTransformedCorners) {
    Ref<Sprite> s = Sprite::create();
    s->setTextureRect(Rect(0, 0, 20, 10));
    s->setPosition(100, 50);
    s->setRotation(90); // clockwise
    s->setScale(2);
    Renderer r;
    r.begin(Size(200, 200));
    s->visit(r, AffineTransform::identity(), true);
    ASSERT_EQ(r.quads().size(), 1u);
    const Quad& q = r.quads()[0];
    // Corners about the centre anchor, scaled by 2, then turned a quarter clockwise:
    // (x, y) -> (y, -x).
    const Vec2 expected[4] = {{100 - 10, 50 + 20}, {100 - 10, 50 - 20}, {100 + 10, 50 - 20}, {100 + 10, 50 + 20}};
    // Corner 0 lies at (-10, -5) from the centre of the 20 × 10 sprite. Doubled it is (-20, -10),
    // turned it is (-10, 20), and with the position added it stands at (90, 70), the first entry
    // of the table.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.v[i].x, expected[i].x, 1e-3) << "corner " << i;
        EXPECT_NEAR(q.v[i].y, expected[i].y, 1e-3) << "corner " << i;
    }
}

TEST_F(RenderTest, SpriteContentSizeIsPixelsOverScaleFactorAndRectPicksTexels) {
    struct Case { float factor; Size content; };
    for (const Case& c : {Case{1, Size(64, 32)}, Case{2, Size(32, 16)}, Case{0.5f, Size(128, 64)}}) {
        // The factor is set before the texture is made, so both the texture and the sprite work
        // out their sizes with it: 64 × 32 pixels are 32 × 16 points at factor 2 and 128 × 64 at
        // 0.5.
        Director::getInstance()->setContentScaleFactor(c.factor);
        Ref<Texture> t = Texture::createSolid(64, 32, Color4B(255, 255, 255, 255), "t");
        Ref<Sprite> s = Sprite::createWithTexture(t);
        EXPECT_EQ(s->getContentSize(), c.content) << "factor " << c.factor;
        EXPECT_EQ(t->getContentSize(), c.content) << "factor " << c.factor;

        // The right half of the picture, in points.
        s->setTextureRect(Rect(c.content.width / 2, 0, c.content.width / 2, c.content.height));
        EXPECT_EQ(s->getContentSize(), Size(c.content.width / 2, c.content.height));
        Renderer r;
        r.begin(Size(100, 100));
        s->draw(r, AffineTransform::identity());
        const Quad& q = r.quads()[0];
        // The rectangle is in points, but u is a share of the picture. At factor 2 it starts at 16
        // points, which is pixel 32 of 64, so u is 0.5; the result has to be the same at each
        // factor.
        EXPECT_FLOAT_EQ(q.v[0].u, 0.5f);
        EXPECT_FLOAT_EQ(q.v[1].u, 1.0f);
        EXPECT_FLOAT_EQ(q.v[0].v, 1.0f); // bottom of the picture
        EXPECT_FLOAT_EQ(q.v[3].v, 0.0f);
    }
}

TEST_F(RenderTest, FlipsMirrorTextureCoordinatesAndTintGoesToVertices) {
    Ref<Texture> t = Texture::createSolid(8, 8, Color4B(255, 255, 255, 255), "t");
    Ref<Sprite> s = Sprite::createWithTexture(t);
    s->setFlippedX(true);
    s->setFlippedY(true);
    s->setColor(Color3B(10, 20, 30));
    s->setOpacity(40);
    Renderer r;
    r.begin(Size(100, 100));
    s->draw(r, AffineTransform::identity());
    const Quad& q = r.quads()[0];
    // Unflipped, the lower left corner has u = 0 and v = 1. The flips swap the texture coordinates
    // and leave the corners where they are, so the same corner now reads (1, 0).
    EXPECT_FLOAT_EQ(q.v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(q.v[1].u, 0.0f);
    EXPECT_FLOAT_EQ(q.v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(q.v[2].v, 1.0f);
    EXPECT_EQ(q.v[2].color, Color4B(10, 20, 30, 40));
    EXPECT_EQ(r.commands()[0].texture, t.get());
}

TEST_F(RenderTest, MissingPictureIsAPlaceholderLoggedOnce) {
    const int before = logOnceCount();
    Ref<Sprite> a = Sprite::create("nowhere/missing-picture.png");
    Ref<Sprite> b = Sprite::create("nowhere/missing-picture.png");
    // Emptying the cache makes the third sprite look for the picture from the start again. The log
    // must still hold one line, so what was already logged is not remembered in the cache.
    Director::getInstance()->getTextureCache()->removeAll();
    Ref<Sprite> c = Sprite::create("nowhere/missing-picture.png");
    for (Sprite* s : {a.get(), b.get(), c.get()}) {
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->getTexture());
        EXPECT_TRUE(s->getTexture()->isPlaceholder());
        EXPECT_EQ(s->getTexture()->getPixelsWide(), 32);
    }
    EXPECT_EQ(logOnceCount(), before + 1);
}

TEST_F(RenderTest, PictureLoadsThroughSearchPathsOnce) {
    // The two files differ in size, so 6 × 4 proves that the one in the search path was taken and
    // not the 2 × 2 one in the root.
    writePng("HD/dot.png", 6, 4, Color4B(0, 0, 255, 255));
    writePng("dot.png", 2, 2, Color4B(255, 0, 0, 255));
    FileUtils::getInstance()->setSearchPaths({"HD"});
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture* t = cache->addImage("dot.png");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->getPixelsWide(), 6);
    EXPECT_EQ(t->getPixelsHigh(), 4);
    EXPECT_EQ(cache->addImage("dot.png"), t);
    EXPECT_EQ(cache->getTextureForKey("dot.png"), t);
    EXPECT_TRUE(t->isPacked()); // one colour: kept packed until its pixels are asked for
    EXPECT_TRUE(t->isOpaque());
    EXPECT_EQ(t->alphaAt(1, 1), 255);
    EXPECT_EQ(t->alphaAt(6, 0), 0); // outside
}

// A pipe or a folder in place of a picture was called missing, and a damaged PNG put
// libpng's own line on the terminal beside the game's: one line, from the game, with the cause.
TEST_F(RenderTest, UnreadablePictureIsAPlaceholderWithOneLineThatSaysWhy) {
    writeDamagedPng("damaged.png");
    test_support::writeAll(dir_ / "text.png", "not a png");
    std::filesystem::create_directories(dir_ / "folder.png");
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    // The kind of file has to be found out before it is opened, or this case would hang.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    const std::pair<const char*, std::string> cases[] = {
        {"text.png", "unreadable picture: " + (dir_ / "text.png").string() + " ("},
        {"damaged.png", "unreadable picture: " + (dir_ / "damaged.png").string() + " ("},
        {"folder.png", "unreadable picture: " + (dir_ / "folder.png").string() + " is a folder, not a file"},
        {"pipe.png", "unreadable picture: " + (dir_ / "pipe.png").string() + " is a pipe, not a file"},
    };
    // The fixture keeps the log quiet. It has to speak here, because the lines on stderr are what
    // is compared; it is quietened again after the loop.
    setLogQuiet(false);
    for (const auto& [name, says] : cases) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        Texture* t = Director::getInstance()->getTextureCache()->addImage(name);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isPlaceholder());
        // rfind with position 0 tries only the start of the text, so this asks whether the line
        // begins with the expected words. For the two broken files these end at the bracket, since
        // the cause inside it is worded by the library that decodes the picture.
        EXPECT_EQ(said.rfind(says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    setLogQuiet(true);
}

// Asks for late, absent and needed in that order and follows them frame by frame. Nothing arrives
// in the frame that asked. The next frame decodes late.png and also hands over needed.png, which
// addImage has decoded in the meantime and which costs nothing more. absent.png has to wait for
// its own turn a frame later, although it was asked for before needed.png. A callback comes once
// for each request, with a placeholder when there is no such picture.
TEST_F(RenderTest, AsyncLoadsDecodeOneAFrameInLaterFramesUnlessNeededSooner) {
    writePng("late.png", 4, 4, Color4B(255, 255, 255, 255));
    writePng("needed.png", 4, 4, Color4B(255, 255, 255, 255));
    TextureCache* cache = Director::getInstance()->getTextureCache();
    std::vector<Texture*> got;
    cache->addImageAsync("late.png", [&](Texture* t) { got.push_back(t); });
    cache->addImageAsync("absent.png", [&](Texture* t) { got.push_back(t); });
    cache->addImageAsync("needed.png", [&](Texture* t) { got.push_back(t); });
    cache->deliverAsync();
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(cache->getTextureForKey("late.png"), nullptr); // nothing decoded at launch
    Texture* needed = cache->addImage("needed.png");         // a screen shows it now
    Director::getInstance()->mainLoop(false); // still the frame that asked (input comes first)
    EXPECT_TRUE(got.empty());
    Director::getInstance()->mainLoop(false); // one decode, and the picture decoded already
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], cache->getTextureForKey("late.png"));
    EXPECT_FALSE(got[0]->isPlaceholder());
    EXPECT_EQ(got[1], needed);
    Director::getInstance()->mainLoop(false);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[2]->isPlaceholder());
    Director::getInstance()->mainLoop(false);
    EXPECT_EQ(got.size(), 3u); // once only
}

// Pictures loaded asynchronously are decoded ahead on a helper thread, whose stderr nobody
// catches: a damaged or cut picture must still come out as the one line the game says, and a
// sound one with its own pixels.
TEST_F(RenderTest, AsyncLoadsDecodedAheadGiveThePicturesAndTheLinesOfALoadHere) {
    writePng("green.png", 16, 8, Color4B(0, 255, 0, 255));
    writeDamagedPng("damaged.png");
    writePng("cut.png", 16, 16, Color4B(255, 0, 0, 255));
    const std::string whole = test_support::readAll(dir_ / "cut.png");
    // Half of the file leaves a sound beginning with an abrupt end. That is another fault than the
    // changed byte in damaged.png, where the whole length is there.
    test_support::writeAll(dir_ / "cut.png", whole.substr(0, whole.size() / 2));
    test_support::writeAll(dir_ / "text.png", "not a png");
    struct Case {
        const char* name;
        bool placeholder;
    };
    const Case cases[] = {{"green.png", false}, {"damaged.png", true}, {"cut.png", true}, {"text.png", true}};
    setLoadingAhead(true);
    setLogQuiet(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Director for each case brings a new texture cache, so no picture or pending
        // request is left from the case before.
        Director::resetInstance();
        TextureCache* cache = Director::getInstance()->getTextureCache();
        Texture* got = nullptr;
        // Capturing starts before the request, because the helper thread may begin to decode at
        // once and anything it wrote to stderr belongs in the comparison.
        testing::internal::CaptureStderr();
        cache->addImageAsync(c.name, [&](Texture* t) { got = t; });
        // Waits for the helper thread to finish, so that the result does not depend on how fast it
        // ran. Only then are frames stepped, up to three, until the callback has delivered the
        // picture.
        cache->waitForDecodesAhead();
        for (int frame = 0; frame < 3 && !got; ++frame) Director::getInstance()->mainLoop(false);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->isPlaceholder(), c.placeholder);
        if (c.placeholder) {
            const std::string says = "unreadable picture: " + (dir_ / c.name).string() + " (";
            EXPECT_EQ(said.rfind(says, 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
            ASSERT_EQ(got->getPixelsWide(), 16);
            ASSERT_EQ(got->getPixelsHigh(), 8);
            ASSERT_TRUE(got->getSurface());
            // The pixel in column 5 of row 3, at four bytes a pixel. Rows are reached through the
            // pitch, which may be larger than the width times four. The bytes are compared as ints
            // so that a failure prints numbers and not characters.
            const auto* px = static_cast<const uint8_t*>(got->getSurface()->pixels) + 3 * got->getSurface()->pitch + 5 * 4;
            EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{0, 255, 0, 255}));
        }
    }
    setLogQuiet(true);
    setLoadingAhead(false);
}

// ---- packed pictures ----

namespace {

// An RGBA32 surface whose pixel (x, y) is pixel(x, y).
SDL_Surface* surfaceOf(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    // RGBA32 is the format whose bytes lie in memory as red, green, blue, alpha on any machine.
    // Callers give the surface to Texture::createWithSurface and do not free it themselves.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch)[x] =
                pixel(x, y);
    return s;
}

// Copies w pixels of each row and leaves out any padding up to the pitch, so two surfaces compare
// equal when their pictures are the same, however their rows are laid out.
std::vector<uint32_t> pixelsOf(const SDL_Surface* s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
        out.insert(out.end(), row, row + s->w);
    }
    return out;
}

// Mixes x and y into a value that is the same on each run but jumps from pixel to pixel, so the
// packing finds hardly any runs. Unsigned arithmetic wraps by definition, so the overflowing
// products are well defined.
uint32_t noise(int x, int y) {
    uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    v ^= v >> 13;
    return v * 2246822519u;
}

} // namespace

// Pictures are kept run-length packed until their pixels are needed: whatever the runs, each
// comes back the same to the byte, row by row or whole, and one that would not pack to half
// its size is kept as it is.
TEST_F(RenderTest, PackedPicturesComeBackTheSameToTheByte) {
    // As 32-bit words on a little-endian machine, red is the lowest byte and alpha the highest:
    // 0xff0000ff is opaque red. The check of alphaAt below reads alpha from a word in the same
    // way, with a shift by 24.
    constexpr uint32_t kClear = 0x00000000u, kWhite = 0xffffffffu, kRed = 0xff0000ffu;
    struct Case {
        const char* name;
        int w, h;
        std::function<uint32_t(int, int)> pixel;
        bool packs, opaque;
    };
    const std::vector<Case> cases = {
        {"one colour", 40, 30, [](int, int) { return kRed; }, true, true},
        {"a disc on clear", 64, 64,
         [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) < 400 ? kWhite : kClear; }, true, false},
        // A run that ends one row and goes on in the next.
        {"runs across row ends", 40, 9, [](int x, int y) { return (x + y * 40) % 17 < 13 ? kWhite : noise(x, y); }, true,
         false},
        // Pairs of one pixel, too short to be runs, between runs.
        {"short stretches between runs", 50, 4, [](int x, int y) { return x % 20 < 14 ? kRed : noise(x / 2, y); }, true,
         false},
        // A row of one pixel takes two words packed: not worth it.
        {"one column", 1, 40, [](int, int y) { return y < 20 ? kWhite : kRed; }, false, true},
        {"one row", 40, 1, [](int x, int) { return x < 39 ? kClear : kWhite; }, true, false},
        {"noise", 32, 32, noise, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* s = surfaceOf(c.w, c.h, c.pixel);
        // The expected pixels are copied out before the surface is handed over, as packing may do
        // away with it.
        const std::vector<uint32_t> want = pixelsOf(s);
        const size_t raw = want.size() * 4;
        Ref<Texture> t = Texture::createWithSurface(s, c.name);
        ASSERT_TRUE(t);
        t->pack();
        EXPECT_EQ(t->isPacked(), c.packs);
        EXPECT_EQ(t->isOpaque(), c.opaque);
        // A packed picture may take half of its raw size plus four bytes for each row: the 40 × 30
        // one has 4800 bytes raw, so at most 2520. One that did not pack must still report its
        // full size.
        if (c.packs) EXPECT_LE(t->pixelBytes(), raw / 2 + c.h * 4);
        else EXPECT_EQ(t->pixelBytes(), raw);
        // In bands of three rows, the last one short, as an upload reads them.
        std::vector<uint32_t> rows(want.size(), 0x12345678u);
        // Each call asks for three rows even where fewer are left: at 40 rows the last band starts
        // at 39 and has just one. copyRows must stop at the picture's end, since the buffer has no
        // room beyond it. The filling value makes a pixel that was never written stand out.
        for (int y = 0; y < c.h; y += 3) t->copyRows(y, 3, rows.data() + static_cast<size_t>(y) * c.w, c.w * 4);
        EXPECT_EQ(rows, want);
        EXPECT_EQ(t->alphaAt(c.w - 1, c.h - 1), want.back() >> 24); // RGBA32: alpha is the last byte
        // Asking for the surface unpacks the picture for good, so the reads from the packed form,
        // copyRows and alphaAt, have to be checked before this line.
        ASSERT_NE(t->getSurface(), nullptr);
        EXPECT_FALSE(t->isPacked());
        EXPECT_EQ(pixelsOf(t->getSurface()), want);
        t->releasePixels();
        EXPECT_EQ(t->pixelBytes(), 0u);
        EXPECT_EQ(t->getSurface(), nullptr);
        // Whether the picture is opaque must still be known when its pixels are gone.
        EXPECT_EQ(t->isOpaque(), c.opaque);
    }
}

// A window's renderer takes a packed picture without its being unpacked first: it shows the
// same pixels as the picture unpacked, scaled or not, and the picture keeps no pixels after.
TEST_F(RenderTest, PackedPictureShowsInAWindowAsItsPixelsDo) {
    test_support::SoftwareWindow software(96, 80);
    SDL_Window* window = software.get();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Taller than a band of rows, with runs, short stretches and soft edges.
    auto picture = [] {
        return surfaceOf(70, 150, [](int x, int y) {
            // A disc of radius about 34.6, just fitting the width of 70, on a clear ground. Inside
            // it, six columns of each nine are one colour and make runs; the other three are noise
            // whose highest bit is set, so their alpha lies between 128 and 255.
            if ((x - 35) * (x - 35) + (y - 75) * (y - 75) > 1200) return 0u;
            return x % 9 < 6 ? 0xff20c040u : (noise(x, y) & 0x7f7f7f7fu) | 0x80000000u;
        });
    };
    std::vector<Pixels> shown;
    // Both passes get a new backend and a new copy of the same picture, so the only difference
    // between the two screenshots is the call of pack().
    for (bool packed : {true, false}) {
        auto backend = SdlBackend::createForWindow(window, 96, 80);
        ASSERT_TRUE(backend);
        Ref<Texture> t = Texture::createWithSurface(picture(), "picture");
        if (packed) t->pack();
        ASSERT_EQ(t->isPacked(), packed);
        Ref<Node> root = Node::create();
        Ref<Sprite> whole = Sprite::createWithTexture(t);
        whole->setAnchorPoint(Vec2(0, 0));
        root->addChild(whole);
        Ref<Sprite> scaled = Sprite::createWithTexture(t);
        scaled->setAnchorPoint(Vec2(0, 0));
        scaled->setPosition(50, 10);
        scaled->setScale(0.37f);
        root->addChild(scaled);
        shown.push_back(render(*backend, *root, Size(96, 80), Color3B(10, 20, 30)));
        EXPECT_EQ(t->pixelBytes(), 0u); // the renderer's copy is all the window draws from
        // This pixel lies inside the disc with an alpha of at least 128, so reading 0 confirms
        // that the texture no longer holds its pixels.
        EXPECT_EQ(t->alphaAt(35, 75), 0);
    }
    EXPECT_EQ(shown[0].rgba, shown[1].rgba);
    // Two empty screenshots would be equal as well. The point lies in row 150 - 1 - 40 = 109 of
    // the picture, 34 rows below the disc's centre and so still inside it.
    EXPECT_NE(shown[0].at(35, 40), Color4B(10, 20, 30, 255)); // the picture did show
}

// ---- the software backend ----

TEST_F(RenderTest, SoftwareScreenshotShowsARedSpriteWhereItStands) {
    auto backend = SdlBackend::createSoftware(64, 48);
    ASSERT_TRUE(backend);
    Ref<Node> root = Node::create();
    root->addChild(rectSprite(20, 30, 10, 8, Color3B(255, 0, 0)));
    Pixels px = render(*backend, *root, Size(64, 48));
    ASSERT_EQ(px.w, 64);
    ASSERT_EQ(px.h, 48);
    EXPECT_EQ(px.at(20, 30), Color4B(255, 0, 0, 255));
    EXPECT_EQ(px.at(29, 37), Color4B(255, 0, 0, 255));
    EXPECT_EQ(px.at(25, 33), Color4B(255, 0, 0, 255));
    // One point just past each of the four sides, at x 19 and 30 and y 29 and 38, then two
    // opposite corners of the screen. A block that is off by one pixel in any direction is caught.
    for (auto [x, y] : {std::pair{19, 33}, {30, 33}, {25, 29}, {25, 38}, {0, 0}, {63, 47}})
        EXPECT_EQ(px.at(x, y), Color4B(0, 0, 0, 255)) << x << "," << y;

    const std::string png = (dir_ / "shot.png").string();
    ASSERT_TRUE(backend->savePng(png));
    SDL_Surface* back = IMG_Load(png.c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->w, 64);
    SDL_FreeSurface(back);
}

TEST_F(RenderTest, TexturedAndBlendedQuadsReachThePixels) {
    auto backend = SdlBackend::createSoftware(32, 32);
    Ref<Texture> green = Texture::createSolid(4, 4, Color4B(0, 255, 0, 255), "green");
    Ref<Node> root = Node::create();
    root->addChild(rectSprite(0, 0, 32, 32, Color3B(255, 0, 0)));
    Ref<Sprite> add = Sprite::createWithTexture(green);
    add->setAnchorPoint(Vec2(0, 0));
    add->setBlendMode(BlendMode::Additive);
    root->addChild(add);
    Ref<Sprite> half = rectSprite(16, 16, 16, 16, Color3B(0, 0, 255));
    half->setOpacity(128);
    root->addChild(half);
    Pixels px = render(*backend, *root, Size(32, 32));
    EXPECT_EQ(px.at(1, 1), Color4B(255, 255, 0, 255)); // red + green added
    EXPECT_EQ(px.at(10, 20), Color4B(255, 0, 0, 255));
    // At opacity 128 the blue block counts for 128 / 255 and the red below it for the remaining
    // 127 / 255, giving about 127 red and 128 blue. The tolerance leaves room for the way the
    // backend rounds.
    const Color4B mixed = px.at(24, 24);
    EXPECT_NEAR(mixed.r, 127, 2);
    EXPECT_NEAR(mixed.b, 128, 2);
}

TEST_F(RenderTest, OneBatchIsOneGeometryCall) {
    auto backend = SdlBackend::createSoftware(64, 64);
    Ref<Texture> t = Texture::createSolid(4, 4, Color4B(255, 255, 255, 255), "t");
    Ref<Node> root = Node::create();
    // Different positions and angles must not split the batch: the corners are already worked out
    // when they reach the list, so ten sprites with one texture go to SDL in a single call.
    for (int i = 0; i < 10; ++i) {
        Ref<Sprite> s = Sprite::createWithTexture(t);
        s->setPosition(static_cast<float>(i * 5), 10);
        s->setRotation(static_cast<float>(i * 17));
        root->addChild(s);
    }
    render(*backend, *root, Size(64, 64));
    EXPECT_EQ(backend->lastGeometryCalls(), 1);
    root->addChild(rectSprite(0, 0, 4, 4, Color3B::WHITE));
    render(*backend, *root, Size(64, 64));
    EXPECT_EQ(backend->lastGeometryCalls(), 1); // the rectangle is blended by the backend itself
    EXPECT_EQ(backend->lastOwnFills(), 1);
    // With the backend's own blending turned off, the plain rectangle has to go to SDL too. It has
    // no texture and cannot join the sprites' batch, so it makes a second call.
    backend->setBlendFillsItself(false);
    render(*backend, *root, Size(64, 64));
    EXPECT_EQ(backend->lastGeometryCalls(), 2);
}

// Pixels ÷ scale factor and back does not always give 1 in floats: 116 px at 0.75 comes out
// as u = 1.0000001, and SDL then refuses the whole batch, so a label of that width vanished.
TEST_F(RenderTest, WholePictureDrawsWhenItsEdgeRoundsPastOne) {
    struct Case { int w, h; float scale; bool flipped; };
    const Case cases[] = {
        {116, 26, 0.75f, false}, {170, 26, 0.75f, false}, {29, 116, 1.5f, false},
        {21, 84, 2.4f, false},   {116, 26, 0.75f, true},  {16, 16, 1.0f, false},
    };
    for (const Case& c : cases) {
        Director::resetInstance();
        Director::getInstance()->setContentScaleFactor(c.scale);
        auto backend = SdlBackend::createSoftware(256, 128);
        Ref<Texture> t = Texture::createSolid(c.w, c.h, Color4B(0, 255, 0, 255), "edge");
        Ref<Sprite> s = Sprite::createWithTexture(t);
        s->setAnchorPoint(Vec2(0, 0));
        s->setFlippedX(c.flipped);
        s->setFlippedY(c.flipped);
        Ref<Node> root = Node::create();
        root->addChild(s);
        // Another sprite in the same batch goes down with it when SDL refuses the batch.
        const Size cs = s->getContentSize();
        Ref<Sprite> other = Sprite::createWithTexture(t);
        other->setAnchorPoint(Vec2(0, 0));
        // Brings the shorter side to four points whatever the picture's size and scale factor, so
        // the point (241, 111) checked below is always inside this sprite.
        other->setScale(4 / std::min(cs.width, cs.height));
        other->setPosition(240, 110);
        root->addChild(other);
        Pixels px = render(*backend, *root, Size(256, 128));
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.scale);
        EXPECT_EQ(backend->lastGeometryCalls(), 1) << what;
        EXPECT_EQ(px.at(static_cast<int>(cs.width / 2), static_cast<int>(cs.height / 2)), Color4B(0, 255, 0, 255))
            << what;
        // The last whole pixel towards the upper right corner, where u comes closest to 1 and v to
        // 0, or the other way round when flipped. The centre alone would not show a picture cut
        // short at its edge.
        EXPECT_EQ(px.at(static_cast<int>(cs.width) - 1, static_cast<int>(cs.height) - 1), Color4B(0, 255, 0, 255))
            << what;
        EXPECT_EQ(px.at(241, 111), Color4B(0, 255, 0, 255)) << what;
    }
}

namespace {

// A picture of one colour with a block of another in its top-left corner.
Ref<Texture> cornerPicture(int w, int h, int cornerW, int cornerH, Color4B body, Color4B corner) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, body.r, body.g, body.b, body.a));
    // Rows of a surface start at the top, so (0, 0) is the top-left corner. SDL_FillRect
    // overwrites what is there, alpha included, and blends nothing.
    SDL_Rect c{0, 0, cornerW, cornerH};
    SDL_FillRect(s, &c, SDL_MapRGBA(s->format, corner.r, corner.g, corner.b, corner.a));
    return Texture::createWithSurface(s, "corner");
}

// Filtering blurs the borders between colours a little; only clear colours count.
enum class Seen { Red, Green, Blue, White, Clear, Other };

// Sorts by red, green and blue alone and does not look at alpha, so Clear means nearly black, the
// colour the frame was cleared to. A channel between the limits, as filtering leaves along a
// border, ends in Other and matches no expected colour.
Seen seen(Color4B c) {
    if (c.r > 200 && c.g < 60 && c.b < 60) return Seen::Red;
    if (c.r < 60 && c.g > 200 && c.b < 60) return Seen::Green;
    if (c.r < 60 && c.g < 60 && c.b > 200) return Seen::Blue;
    if (c.r > 200 && c.g > 200 && c.b > 200) return Seen::White;
    if (c.r < 30 && c.g < 30 && c.b < 30) return Seen::Clear;
    return Seen::Other;
}

// Lets a failed check print the colour's name in place of a bare number. The names must stand in
// the same order as the values of Seen, because the value is used as the index.
std::ostream& operator<<(std::ostream& out, Seen s) {
    const char* names[] = {"red", "green", "blue", "white", "clear", "other"};
    return out << names[static_cast<int>(s)];
}

} // namespace

// SDL's software renderer copies two triangles that form an upright rectangle as an unturned
// rectangle, so a sprite turned by exactly a quarter came out unturned, squashed into the
// turned outline (when the turn's rounding left the corners exactly upright, as it does for
// 90 degrees this far from the origin). The picture is wide, white, with a red top-left
// corner, drawn 32 × 16 points about (96, 32); each case says where the corner lands.
TEST_F(RenderTest, TurnedAndMirroredPictureShowsItsCornerWhereItTurnedTo) {
    struct Case {
        float rotation;
        bool flippedX;
        float scaleX;
        int redX, redY;     // from the middle, y up
        int clearX, clearY; // beside the outline, which is tall after a quarter turn
    };
    // The unturned sprite covers x ±16 and y ±8 about its middle, with red from -16 to -8 across
    // and 4 to 8 up, so (-13, 6) is red. A clockwise quarter takes (x, y) to (y, -x), which puts
    // red at x 4 to 8 and y 8 to 16, around (6, 12). The point (14, 0) is then beside the outline,
    // which is only ±8 wide, but would be covered had the sprite stayed unturned. At 89 and 91
    // degrees the sides are not upright, yet the picture must look nearly the same.
    const Case cases[] = {
        {0, false, 2, -13, 6, 0, 14},    {90, false, 2, 6, 12, 14, 0},   {-90, false, 2, -6, -12, 14, 0},
        {270, false, 2, -6, -12, 14, 0}, {180, false, 2, 12, -6, 0, 14}, {89, false, 2, 6, 12, 14, 0},
        {91, false, 2, 6, 12, 14, 0},    {45, false, 2, -5, 12, 18, 18}, {0, true, 2, 13, 6, 0, 14},
        {90, true, 2, 6, -12, 14, 0},    {-90, true, 2, -6, 12, 14, 0},  {90, false, -2, 6, -12, 14, 0},
        {-90, false, -2, -6, 12, 14, 0}, {180, true, 2, -13, -6, 0, 14},
    };
    Ref<Texture> picture = cornerPicture(16, 8, 4, 2, Color4B(255, 255, 255, 255), Color4B(255, 0, 0, 255));
    auto backend = SdlBackend::createSoftware(128, 64);
    const int mx = 96, my = 32;
    for (const Case& c : cases) {
        Ref<Sprite> s = Sprite::createWithTexture(picture);
        s->setPosition(mx, my);
        s->setScaleX(c.scaleX);
        s->setScaleY(2);
        s->setRotation(c.rotation);
        s->setFlippedX(c.flippedX);
        Pixels px = render(*backend, *s, Size(128, 64));
        const std::string what =
            std::to_string(c.rotation) + (c.flippedX ? " flipped" : "") + (c.scaleX < 0 ? " mirrored" : "");
        EXPECT_EQ(seen(px.at(mx + c.redX, my + c.redY)), Seen::Red) << what;
        EXPECT_EQ(seen(px.at(mx - c.redX, my - c.redY)), Seen::White) << what << ": opposite corner";
        // The red block must be in one corner only. Finding it at a point reflected across or up
        // and down means the picture was mirrored where it should have been turned.
        EXPECT_NE(seen(px.at(mx - c.redX, my + c.redY)), Seen::Red) << what << ": mirrored across";
        EXPECT_NE(seen(px.at(mx + c.redX, my - c.redY)), Seen::Red) << what << ": mirrored up and down";
        EXPECT_EQ(seen(px.at(mx + c.clearX, my + c.clearY)), Seen::Clear) << what;
        EXPECT_EQ(backend->lastGeometryCalls(), 1) << what;
    }
}

// Upright pictures are drawn by SDL's rectangle copy: it must show the last texel row and
// column (SDL's triangles squeeze them into a pixel), leave no gap where two quads meet
// between pixels, keep an untextured quad's additive blending (the copy would blend it
// plainly), and draw a screen-sized picture whole, where SDL's triangle filler overflows
// and drew a seam along the diagonal, or crashed.
TEST_F(RenderTest, UprightPicturesShowEveryTexelAndMeetTheirNeighbours) {
    {
        auto backend = SdlBackend::createSoftware(40, 40);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
        // The row is only three texels wide, so the texel in the lower right corner stays blue and
        // the column keeps its full height.
        SDL_Rect lastColumn{3, 0, 1, 4}, lastRow{0, 3, 3, 1};
        SDL_FillRect(s, &lastColumn, SDL_MapRGBA(s->format, 0, 0, 255, 255));
        SDL_FillRect(s, &lastRow, SDL_MapRGBA(s->format, 0, 255, 0, 255));
        Ref<Texture> t = Texture::createWithSurface(s, "edges");
        Ref<Sprite> sprite = Sprite::createWithTexture(t);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setScale(8);
        Pixels px = render(*backend, *sprite, Size(40, 40));
        // At scale 8 each texel fills 8 × 8 pixels. The last column covers x 24 to 31 and the last
        // row, at the bottom, y 0 to 7, so the points looked at are the middles of their texels,
        // away from any blur.
        EXPECT_EQ(seen(px.at(28, 20)), Seen::Blue) << "last column";
        EXPECT_EQ(seen(px.at(12, 4)), Seen::Green) << "last row";
        EXPECT_EQ(seen(px.at(12, 20)), Seen::White);
    }
    {
        auto backend = SdlBackend::createSoftware(40, 8);
        Ref<Texture> t = Texture::createSolid(4, 4, Color4B(255, 255, 255, 255), "t");
        Ref<Node> root = Node::create();
        // The first sprite runs from 10.5 to 20.4 and the second from there to 30.9, so they meet
        // inside pixel 20. Both are opaque white on black, and a gap or a half covered pixel at
        // the seam would show as grey or black. Pixel 30, which the second covers only in part, is
        // left out of the checks.
        for (auto [x, w] : {std::pair{10.5f, 9.9f}, {20.4f, 10.5f}}) {
            Ref<Sprite> s = Sprite::createWithTexture(t);
            s->setAnchorPoint(Vec2(0, 0));
            s->setPosition(x, 2);
            s->setScaleX(w / 4);
            root->addChild(s);
        }
        Pixels px = render(*backend, *root, Size(40, 8));
        for (int x = 10; x < 30; ++x) EXPECT_EQ(px.at(x, 4), Color4B(255, 255, 255, 255)) << "x " << x;
        EXPECT_EQ(px.at(9, 4), Color4B(0, 0, 0, 255));
        EXPECT_EQ(px.at(31, 4), Color4B(0, 0, 0, 255));
    }
    {
        auto backend = SdlBackend::createSoftware(16, 16);
        Ref<Node> root = Node::create();
        root->addChild(rectSprite(0, 0, 16, 16, Color3B(200, 0, 0)));
        Ref<Sprite> add = rectSprite(4, 4, 8, 8, Color3B(0, 200, 0));
        add->setBlendMode(BlendMode::Additive);
        add->setOpacity(128);
        root->addChild(add);
        Pixels px = render(*backend, *root, Size(16, 16));
        const Color4B added = px.at(8, 8);
        // Adding leaves the red below untouched at 200 and brings in 200 × 128 / 255, about 100,
        // of green. Plain blending would have brought the red down to about 100 as well.
        EXPECT_NEAR(added.r, 200, 2);
        EXPECT_NEAR(added.g, 100, 2);
    }
    {
        auto backend = SdlBackend::createSoftware(1280, 720);
        Ref<Texture> t = Texture::createSolid(768, 432, Color4B(40, 200, 90, 255), "glow");
        Ref<Sprite> s = Sprite::createWithTexture(t);
        s->setPosition(640, 360);
        // 768 × 432 at 5/3 is exactly 1280 × 720, so the picture fills the screen. The loop below
        // samples a wide grid of points, on both sides of the diagonal, in place of all 921,600
        // pixels.
        s->setScale(1280.0f / 768.0f);
        Pixels px = render(*backend, *s, Size(1280, 720));
        for (int y = 5; y < 720; y += 71)
            for (int x = 5; x < 1280; x += 97) EXPECT_EQ(px.at(x, y), Color4B(40, 200, 90, 255)) << x << "," << y;
    }
}

// A large picture drawn scaled at one size is stretched once and kept; one that moves to
// another size (a sliding picture whose edge rounds to a pixel more or less) lets go of its
// copy and is drawn from a new one at once: never two copies of it, nor SDL's own stretch of
// it beside its copy. The pixels are SDL's own stretch's all along.
TEST_F(RenderTest, PictureMovingToAnotherSizeReplacesItsStretchedCopyAtOnce) {
    auto kept = SdlBackend::createSoftware(320, 200);
    auto plain = SdlBackend::createSoftware(320, 200);
    // The second backend keeps no copies, so SDL stretches the picture in each frame. Its pixels
    // are what the first one's are compared with.
    plain->setKeepStretchedCopies(false);
    // Noise has no even areas, so a copy stretched with another rounding or shifted by a texel
    // would differ in many pixels.
    Ref<Texture> t = Texture::createWithSurface(surfaceOf(200, 100, noise), "picture");
    Ref<Sprite> s = Sprite::createWithTexture(t);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(10, 20);
    struct Frame {
        float scale;
        int stretchedQuads;
        int keptW, keptH; // the one copy kept after the frame, 0 none
    };
    const Frame frames[] = {
        {1.37f, 0, 0, 0},      // a size seen once may be a picture growing: SDL stretches it
        {1.37f, 1, 274, 137},  // the same size again: stretched once and kept
        {1.37f, 1, 274, 137},  // drawn from the copy
        {1.375f, 1, 275, 138}, // a pixel larger: its copy at once, the old one gone
        {1.37f, 1, 274, 137},  // and back
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        s->setScale(frames[i].scale);
        const Pixels got = render(*kept, *s, Size(320, 200));
        EXPECT_EQ(kept->lastStretchedQuads(), frames[i].stretchedQuads);
        // 200 × 100 at 1.37 is 274 × 137, at four bytes a pixel 150,152 bytes; at 1.375 it is 275
        // × 137.5, kept as 275 × 138. The total shows that the old copy was let go: two copies
        // held at once would add up to more.
        EXPECT_EQ(kept->keptStretchedBytes(), static_cast<size_t>(frames[i].keptW) * frames[i].keptH * 4);
        EXPECT_EQ(got.rgba, render(*plain, *s, Size(320, 200)).rgba);
    }
}

TEST_F(RenderTest, PictureOutlivingItsBackendIsUploadedAgainElsewhere) {
    Ref<Texture> t = Texture::createSolid(4, 4, Color4B(0, 0, 255, 255), "t");
    Ref<Sprite> s = Sprite::createWithTexture(t);
    s->setAnchorPoint(Vec2(0, 0));
    {
        auto first = SdlBackend::createSoftware(8, 8);
        // This draw gives the picture an upload that belongs to the first backend. That backend
        // goes at the end of the block while the texture lives on, so the second one has to make
        // an upload of its own.
        render(*first, *s, Size(8, 8));
    }
    auto second = SdlBackend::createSoftware(8, 8);
    Pixels px = render(*second, *s, Size(8, 8));
    EXPECT_EQ(px.at(1, 1), Color4B(0, 0, 255, 255));
    s = nullptr;
    // The sprite held a reference of its own, so it is let go first and the texture dies here. The
    // draw that follows checks that the backend still works after the upload has gone.
    t = nullptr; // frees the upload of the live backend
    render(*second, *Node::create(), Size(8, 8));
}

// ---- clipping ----

TEST_F(RenderTest, SoftwareClipMasksByTheStencilsShape) {
    auto backend = SdlBackend::createSoftware(40, 40);
    // A picture whose left half is transparent: only its right half lets children show.
    SDL_Surface* halfSurface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(halfSurface, nullptr, SDL_MapRGBA(halfSurface->format, 255, 255, 255, 255));
    SDL_Rect left{0, 0, 4, 8};
    // The fill writes an alpha of 0 straight into the pixels and keeps the colour white, so the
    // two halves of the picture differ in nothing but their alpha.
    SDL_FillRect(halfSurface, &left, SDL_MapRGBA(halfSurface->format, 255, 255, 255, 0));
    Ref<Texture> halfPicture = Texture::createWithSurface(halfSurface, "half");

    auto inRect = [](int x, int y) { return x >= 10 && x < 22 && y >= 5 && y < 13; };
    // A 20 × 20 square turned by 45 degrees reaches 10 × √2, about 14.1, from its centre along
    // each axis. Pixels are judged by their middles, hence the 0.5 added to x and y. The two tests
    // leave a band one wide along the edge where neither holds, because edge pixels may fall
    // either way.
    auto inDiamond = [](int x, int y) { return std::abs(x + 0.5f - 20) + std::abs(y + 0.5f - 20) < 10 * 1.41421f - 0.5f; };
    auto outDiamond = [](int x, int y) { return std::abs(x + 0.5f - 20) + std::abs(y + 0.5f - 20) > 10 * 1.41421f + 0.5f; };
    struct Case {
        const char* name;
        // A function and not a node, so that each case builds its stencil only when its turn comes
        // and can set it up in several steps.
        std::function<Ref<Node>()> stencil;
        bool inverted;
        float threshold;
        std::function<bool(int, int)> green, black; // pixels surely shown, surely hidden
    };
    const std::vector<Case> cases = {
        {"rectangle", [] { return Ref<Node>(rectSprite(10, 5, 12, 8, Color3B::WHITE)); }, false, 0.05f, inRect,
         [&](int x, int y) { return !inRect(x, y); }},
        {"inverted rectangle", [] { return Ref<Node>(rectSprite(10, 5, 12, 8, Color3B::WHITE)); }, true, 0.05f,
         [&](int x, int y) { return !inRect(x, y); }, inRect},
        {"empty stencil shows nothing", [] { return Ref<Node>(rectSprite(10, 5, 0, 0, Color3B::WHITE)); }, false,
         0.05f, [](int, int) { return false; }, [](int, int) { return true; }},
        {"turned square", [] {
             Ref<Sprite> s = rectSprite(20, 20, 20, 20, Color3B::WHITE);
             s->setAnchorPoint(Vec2(0.5f, 0.5f));
             s->setRotation(45);
             return Ref<Node>(s);
         }, false, 0.05f, inDiamond, outDiamond},
        {"alpha of the picture", [&] {
             Ref<Sprite> s = Sprite::createWithTexture(halfPicture);
             // The opaque right half covers x 20 to 36. The pixels required to show start at 21
             // and those required to be hidden end at 18, which leaves room for filtering at the
             // border between the halves.
             s->setScale(4); // 32 x 32 about its centre at (20, 20): x 4..36
             s->setPosition(20, 20);
             return Ref<Node>(s);
         }, false, 0.05f, [](int x, int y) { return x >= 21 && x < 36 && y >= 4 && y < 36; },
         [](int x, int y) { return x < 19 || x >= 37 || y < 3 || y >= 37; }},
        {"threshold 1 takes the whole quad", [&] {
             // The same picture as in the case before, but now its clear left half, x 5 to 19, has
             // to show as well, since a threshold of 1 does not look at the alpha.
             Ref<Sprite> s = Sprite::createWithTexture(halfPicture);
             s->setScale(4);
             s->setPosition(20, 20);
             return Ref<Node>(s);
         }, false, 1.0f, [](int x, int y) { return x >= 5 && x < 35 && y >= 5 && y < 35; },
         [](int x, int y) { return x < 3 || x >= 37 || y < 3 || y >= 37; }},
    };
    for (const Case& c : cases) {
        Ref<Node> root = Node::create();
        Ref<Node> stencil = c.stencil();
        stencil->setOpacity(0); // stencils are often invisible; they shape by their picture
        Ref<ClippingNode> clip = ClippingNode::create(stencil);
        clip->setInverted(c.inverted);
        clip->setAlphaThreshold(c.threshold);
        // The green block fills the whole screen, so a pixel is green just where the clip lets it
        // through, and the picture on screen is the shape of the mask.
        clip->addChild(rectSprite(0, 0, 40, 40, Color3B(0, 255, 0)));
        root->addChild(clip);
        Pixels px = render(*backend, *root, Size(40, 40));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (c.green(x, y)) {
                    // An ASSERT stops at the first wrong pixel. A mask that is wrong altogether
                    // would otherwise report up to 1600 failures.
                    ASSERT_EQ(px.at(x, y), Color4B(0, 255, 0, 255)) << c.name << " at " << x << "," << y;
                }
                if (c.black(x, y)) {
                    ASSERT_EQ(px.at(x, y), Color4B(0, 0, 0, 255)) << c.name << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(RenderTest, WindowlessRectClipRecordsTheStencilForMasking) {
    // The draw list carries the stencil's quads and texture so a backend can mask by alpha.
    Ref<Texture> t = Texture::createSolid(4, 4, Color4B(255, 255, 255, 128), "t");
    Ref<Sprite> stencil = Sprite::createWithTexture(t);
    Ref<ClippingNode> clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.3f);
    clip->setInverted(true);
    Renderer r;
    r.begin(Size(50, 50));
    // The clip has no children, and neither setCulling nor end is called, so its commands stay in
    // the list although nothing is drawn between them.
    clip->visit(r, AffineTransform::identity(), true);
    ASSERT_EQ(r.stencilTextures().size(), 1u);
    EXPECT_EQ(r.stencilTextures()[0], t.get());
    const DrawCommand& push = r.commands()[0];
    EXPECT_EQ(push.kind, DrawCommand::Kind::PushClip);
    EXPECT_EQ(push.stencilQuadCount, 1u);
    EXPECT_TRUE(push.inverted);
    EXPECT_FLOAT_EQ(push.alphaThreshold, 0.3f);
}

TEST_F(RenderTest, NestedClipsIntersectAndEndWithTheirNode) {
    auto backend = SdlBackend::createSoftware(40, 40);
    Ref<Node> root = Node::create();
    Ref<ClippingNode> outer = ClippingNode::create(rectSprite(0, 0, 20, 40, Color3B::WHITE));
    Ref<ClippingNode> inner = ClippingNode::create(rectSprite(10, 0, 30, 10, Color3B::WHITE));
    inner->addChild(rectSprite(0, 0, 40, 40, Color3B(0, 255, 0)));
    outer->addChild(inner);
    outer->addChild(rectSprite(0, 30, 40, 10, Color3B(255, 0, 0))); // only the outer clip
    root->addChild(outer);
    root->addChild(rectSprite(30, 30, 10, 10, Color3B(0, 0, 255))); // no clip at all
    Pixels px = render(*backend, *root, Size(40, 40));
    // The outer clip lets x 0 to 20 through and the inner one x 10 to 40 with y 0 to 10, so green
    // remains only where x is 10 to 20 and y is 0 to 10. When the inner node is done its clip
    // ends, and the red block is cut by the outer one alone: it shows at (5, 35) but not at (25,
    // 32).
    EXPECT_EQ(px.at(15, 5), Color4B(0, 255, 0, 255));
    EXPECT_EQ(px.at(25, 5), Color4B(0, 0, 0, 255)); // outside the outer clip
    EXPECT_EQ(px.at(5, 5), Color4B(0, 0, 0, 255));  // outside the inner clip
    EXPECT_EQ(px.at(5, 35), Color4B(255, 0, 0, 255));
    EXPECT_EQ(px.at(25, 32), Color4B(0, 0, 0, 255));
    EXPECT_EQ(px.at(35, 35), Color4B(0, 0, 255, 255));
}

TEST_F(RenderTest, ClipRectFollowsTheStencilsWorldTransform) {
    Ref<Sprite> stencil = rectSprite(0, 0, 10, 4, Color3B::WHITE);
    stencil->setRotation(90);
    Ref<ClippingNode> clip = ClippingNode::create(stencil);
    clip->setPosition(50, 60);
    Renderer r;
    r.begin(Size(100, 100));
    clip->visit(r, AffineTransform::identity(), true);
    ASSERT_EQ(r.commands().size(), 2u); // push and pop, no child quads
    // Turned a quarter clockwise about its corner, the 10 × 4 stencil covers x 0 to 4 and y -10 to
    // 0. The clipping node's position moves that to x 50 to 54 and y 50 to 60, so the rectangle
    // follows both nodes and not the stencil alone.
    const Rect& cr = r.commands()[0].clipRect;
    EXPECT_NEAR(cr.getMinX(), 50, 1e-3);
    EXPECT_NEAR(cr.getMaxX(), 54, 1e-3);
    EXPECT_NEAR(cr.getMinY(), 50, 1e-3);
    EXPECT_NEAR(cr.getMaxY(), 60, 1e-3);
    EXPECT_TRUE(r.quads().empty());
    EXPECT_EQ(r.stencilQuads().size(), 1u);
}

// ---- motion streak ----

TEST_F(RenderTest, MotionStreakAddsPointsPastMinSegAndDropsFadedOnes) {
    // The numbers are a fade time of 0.5 s, a least distance of 2 between points and a width of 4.
    // Each step is measured from the last point kept: the move to 1 is too short, the move to 3 is
    // 3 from the point at 0, and the move to 6 is another 3.
    Ref<MotionStreak> m = MotionStreak::create(0.5f, 2.0f, 4.0f, Color3B(10, 20, 30), nullptr);
    ASSERT_TRUE(m);
    m->setPosition(0, 0);
    m->update(0.1f);
    m->setPosition(1, 0); // under minSeg
    m->update(0.1f);
    EXPECT_EQ(m->getPointCount(), 1u);
    m->setPosition(3, 0);
    m->update(0.1f);
    m->setPosition(6, 0);
    m->update(0.1f);
    EXPECT_EQ(m->getPointCount(), 3u);
    // The first point is 0.3 s old; two more frames bring it to the fade time.
    m->update(0.1f);
    m->update(0.1f);
    // The first point has reached 0.5 s and is dropped, while the second is 0.3 s old. The streak
    // stood still during these updates, so no new point came in either.
    EXPECT_EQ(m->getPointCount(), 2u);
    m->reset();
    EXPECT_EQ(m->getPointCount(), 0u);
}

TEST_F(RenderTest, MotionStreakDrawsInItsParentsSpaceFadingToTheTail) {
    Ref<Node> parent = Node::create();
    parent->setPosition(100, 0);
    Ref<MotionStreak> m = MotionStreak::create(1.0f, 1.0f, 4.0f, Color3B(10, 20, 30), nullptr);
    parent->addChild(m);
    for (int i = 0; i < 3; ++i) {
        m->setPosition(static_cast<float>(i * 10), 20);
        m->update(0.25f);
    }
    Renderer r;
    r.begin(Size(200, 200));
    parent->visit(r, AffineTransform::identity(), true);
    // Three points give two quads, one between each pair of neighbours, listed from the oldest
    // end. Their ages are 0.5, 0.25 and 0 s out of a fade time of 1 s.
    ASSERT_EQ(r.quads().size(), 2u);
    const Quad& tail = r.quads()[0];
    const Quad& head = r.quads()[1];
    // The streak's own position is not applied twice: points sit at parent + point.
    EXPECT_NEAR(tail.v[0].x, 100, 1e-3);
    // The streak is 4 wide, so its edges lie 2 to each side of the line the points follow: 20 - 2
    // and 20 + 2.
    EXPECT_NEAR(tail.v[0].y, 18, 1e-3);
    EXPECT_NEAR(tail.v[3].y, 22, 1e-3);
    EXPECT_NEAR(head.v[1].x, 120, 1e-3);
    EXPECT_LT(tail.v[0].color.a, head.v[0].color.a);
    EXPECT_EQ(head.v[1].color, Color4B(10, 20, 30, 255));
}

TEST_F(RenderTest, StencilRunsItsActionsWhileTheClippingNodeIsInTheScene) {
    Director* d = Director::getInstance();
    Ref<Scene> scene = Scene::create();
    Ref<Sprite> stencil = rectSprite(0, 0, 10, 10, Color3B::WHITE);
    // The action is given before the stencil is in any scene, so it must wait and start only once
    // the clipping node enters with it.
    stencil->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    Ref<ClippingNode> clip = ClippingNode::create(stencil);
    scene->addChild(clip);
    d->runWithScene(scene);
    for (int i = 0; i < 30; ++i) d->mainLoop(false);
    EXPECT_TRUE(stencil->isRunning());
    // Thirty frames are half of the one-second move of 60, so about 30. The stencil is handed to
    // create and not added as a child, so the clipping node has to pass on enter and exit itself
    // for the action to run and stop.
    EXPECT_NEAR(stencil->getPositionX(), 30, 2);

    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_EQ(stencil->getNumberOfRunningActions(), 0); // cleaned up with its clipping node
}

// ---- large pictures drawn in pieces ----

// A large picture drawn in pieces by what its cells hold shows what it shows drawn whole: a
// clear band, a white disk with a noisy rim, a block of one colour, an opaque noisy band, at
// its own size, tinted, half transparent and added, each at a whole-pixel position.
TEST_F(RenderTest, LargePictureInPiecesShowsWhatItShowsWhole) {
    const auto pixel = [](int x, int y) -> uint32_t {
        if (y < 40) return 0u;
        if (y >= 220) return noise(x, y) | 0xff000000u;
        const int dx = x - 200, dy = y - 130, d = dx * dx + dy * dy;
        if (d < 70 * 70) return 0xffffffffu;
        if (d < 80 * 80) return noise(x, y);
        if (x < 96 && y >= 64 && y < 160) return 0xffc06030u;
        return 0u;
    };
    struct Case {
        const char* name;
        Color3B tint;
        uint8_t opacity;
        BlendMode blend;
        int levels; // SDL's software renderer rounds a tint down, and fills and copies apart
    };
    const Case cases[] = {
        {"as it is", Color3B::WHITE, 255, BlendMode::Alpha, 0},
        {"tinted", Color3B(200, 100, 50), 255, BlendMode::Alpha, 1},
        {"half transparent", Color3B(90, 200, 255), 128, BlendMode::Alpha, 0},
        {"added", Color3B(120, 60, 250), 200, BlendMode::Additive, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixels> shown;
        for (bool split : {false, true}) {
            auto backend = SdlBackend::createSoftware(360, 280);
            ASSERT_TRUE(backend);
            backend->setSplitLargePictures(split);
            Ref<Texture> t = Texture::createWithSurface(surfaceOf(320, 256, pixel), "large");
            Ref<Node> root = Node::create();
            // Something under it for the clear parts and the blending to show against.
            root->addChild(rectSprite(0, 0, 360, 140, Color3B(30, 140, 60)));
            Ref<Sprite> s = Sprite::createWithTexture(t);
            s->setAnchorPoint(Vec2(0, 0));
            s->setPosition(17, 9);
            s->setColor(c.tint);
            s->setOpacity(c.opacity);
            s->setBlendMode(c.blend);
            root->addChild(s);
            shown.push_back(render(*backend, *root, Size(360, 280), Color3B(10, 20, 30)));
            EXPECT_EQ(backend->lastSplitPictures(), split ? 1 : 0);
        }
        ASSERT_EQ(shown[0].rgba.size(), shown[1].rgba.size());
        int most = 0;
        for (size_t i = 0; i < shown[0].rgba.size(); ++i)
            most = std::max(most, std::abs(shown[0].rgba[i] - shown[1].rgba[i]));
        EXPECT_LE(most, c.levels);
        if (c.opacity == 255 && c.blend == BlendMode::Alpha) { // the disk's middle
            EXPECT_EQ(shown[1].at(17 + 200, 9 + 255 - 130), Color4B(c.tint.r, c.tint.g, c.tint.b, 255));
        }
    }
}

// A frame the same as the last one drawn is skipped, and a frame that differs in anything
// drawn (a quad moved, another clear colour) is drawn.
TEST_F(RenderTest, UnchangedFramesAreSkipped) {
    auto backend = SdlBackend::createSoftware(40, 30);
    ASSERT_TRUE(backend);
    backend->setSkipUnchangedFrames(true);
    Ref<Node> root = Node::create();
    Ref<Sprite> box = rectSprite(5, 5, 10, 10, Color3B(200, 40, 40));
    root->addChild(box);
    struct Step {
        const char* name;
        std::function<void()> change;
        Color3B clear;
        bool skipped;
    };
    const Step steps[] = {
        {"first frame", [] {}, Color3B::BLACK, false},
        {"the same", [] {}, Color3B::BLACK, true},
        {"and again", [] {}, Color3B::BLACK, true},
        {"moved", [&] { box->setPosition(6, 5); }, Color3B::BLACK, false},
        {"still", [] {}, Color3B::BLACK, true},
        {"another clear colour", [] {}, Color3B(0, 0, 90), false},
        {"recoloured", [&] { box->setColor(Color3B(40, 200, 40)); }, Color3B(0, 0, 90), false},
        {"hidden", [&] { box->setVisible(false); }, Color3B(0, 0, 90), false},
        {"hidden still", [] {}, Color3B(0, 0, 90), true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        const Pixels px = render(*backend, *root, Size(40, 30), s.clear);
        EXPECT_EQ(backend->lastSkipped(), s.skipped);
        // Skipped or not, the picture is the frame's.
        EXPECT_EQ(px.at(0, 0), Color4B(s.clear.r, s.clear.g, s.clear.b, 255));
        EXPECT_EQ(px.at(12, 10), box->isVisible() ? Color4B(box->getColor().r, box->getColor().g, box->getColor().b, 255)
                                                  : Color4B(s.clear.r, s.clear.g, s.clear.b, 255));
    }
}
