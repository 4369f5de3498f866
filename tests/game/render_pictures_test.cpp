// Drawing only what shows changes no pixel: every screen of the game (the loading scene,
// each built level at play and with a shot in flight, the pause bar, the rating level, the
// menu and its settings panel) is drawn with every quad it submits and with only those kept,
// and the two pictures must be the same to the byte. So does redrawing only what changed
// since the last frame: frame after frame of every screen, the picture kept up to date that
// way must be the same to the byte as the whole frame drawn afresh, and so must drawing the
// large scaled pictures from copies stretched once and kept, and blending the translucent
// rectangles without SDL.
#include <cstdlib>
#include <memory>

#include <SDL.h>

#include "../support/GameScreens.h"
#include "../support/SoftwareWindow.h"
#include "engine/render/SdlBackend.h"
#include "play_fixture.h"

namespace {

class PicturesTest : public play_test::PlayFixture {
protected:
    struct Picture {
        std::vector<uint8_t> rgba;
        engine::RenderStats stats;
    };
    Picture draw(bool culling) { return draw(*backend_, culling); }
    static Picture draw(engine::SdlBackend& backend, bool culling) {
        auto* d = engine::Director::getInstance();
        engine::Renderer& list = d->getRenderer();
        list.setCulling(culling);
        d->visitScene();
        backend.draw(list, engine::Color3B::BLACK);
        list.setCulling(true);
        Picture p;
        int w = 0, h = 0;
        EXPECT_TRUE(backend.readPixels(w, h, p.rgba));
        p.stats = list.stats();
        return p;
    }
    void SetUp() override {
        play_test::PlayFixture::SetUp();
        // The pictures to compare with are SDL's own, every scaled picture stretched afresh.
        if (backend_) {
            backend_->setKeepStretchedCopies(false);
            backend_->setBlendFillsItself(false);
        }
    }
    std::unique_ptr<engine::SdlBackend> backend_ = engine::SdlBackend::createSoftware(1280, 720);
};

// Where two pictures first differ, as "x,y" from the top left.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return std::to_string(i / 4 % width) + "," + std::to_string(i / 4 / width);
    return a.size() == b.size() ? "nowhere" : "in size";
}

TEST_F(PicturesTest, EveryScreenLooksTheSameDrawingOnlyWhatShows) {
    ASSERT_NE(backend_, nullptr);
    auto game = game::GameDirector::getInstance();
    game->setLevelSelected(0);
    int levels = 0;
    for (const screens::Screen& screen : screens::all()) {
        if (!screen.show()) {
            EXPECT_NE(screen.levelIndex, 0) << screen.name << " did not show";
            continue;
        }
        levels += screen.levelIndex >= 0;
        const Picture all = draw(false);
        const Picture kept = draw(true);
        EXPECT_EQ(all.stats.quadsDrawn, all.stats.quadsSubmitted) << screen.name;
        EXPECT_EQ(kept.stats.quadsSubmitted, all.stats.quadsSubmitted) << screen.name;
        EXPECT_LE(kept.stats.quadsDrawn, all.stats.quadsDrawn) << screen.name;
        EXPECT_TRUE(kept.rgba == all.rgba)
            << screen.name << " differs at " << firstDifference(kept.rgba, all.rgba, 1280);
    }
    EXPECT_GT(levels, 2); // the built levels were found, not skipped
}

TEST_F(PicturesTest, EveryScreenLooksTheSameFrameAfterFrameRedrawingOnlyWhatChanged) {
    ASSERT_NE(backend_, nullptr);
    auto kept = engine::SdlBackend::createSoftware(1280, 720);
    ASSERT_NE(kept, nullptr);
    kept->setRedrawChangedOnly(true);
    game::GameDirector::getInstance()->setLevelSelected(0);
    int partial = 0, unchanged = 0, stretched = 0, ownFills = 0;
    for (const screens::Screen& screen : screens::all()) {
        if (!screen.show()) continue;
        // The same frame again (nothing to redraw), one frame to the next, and longer gaps,
        // in which more has moved.
        for (int gap : {0, 0, 1, 1, 3, 9}) {
            screens::step(gap);
            const Picture changedOnly = draw(*kept, true);
            partial += !kept->lastDrewWhole() && !kept->lastRedrawn().empty();
            unchanged += !kept->lastDrewWhole() && kept->lastRedrawn().empty();
            stretched += kept->lastStretchedQuads();
            ownFills += kept->lastOwnFills();
            const Picture whole = draw(true);
            ASSERT_TRUE(changedOnly.rgba == whole.rgba) << screen.name << " after " << gap << " frames differs at "
                                                        << firstDifference(changedOnly.rgba, whole.rgba, 1280);
        }
    }
    // The changed areas were drawn by themselves, and an unchanged frame was left alone.
    EXPECT_GT(partial, 50);
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(stretched, 0); // kept stretched copies were drawn from
    EXPECT_GT(ownFills, 0);  // and the veils blended by the backend
}

// A window on SDL's software renderer blends its upright pictures itself: each screen must
// look as SDL draws it, and frame after frame, redrawing only what changed since the last
// frame must still give the picture the whole frame gives.
TEST_F(PicturesTest, EveryScreenLooksTheSameInAWindowRedrawingOnlyWhatChanged) {
    test_support::SoftwareWindow software(1280, 720);
    SDL_Window* window = software.get();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        auto backend = engine::SdlBackend::createForWindow(window, 1280, 720);
        ASSERT_NE(backend, nullptr);
        game::GameDirector::getInstance()->setLevelSelected(0);
        int partial = 0, copies = 0;
        for (const screens::Screen& screen : screens::all()) {
            if (!screen.show()) continue;
            // What the backend blends itself is SDL's own picture.
            backend->setBlendCopiesItself(false);
            backend->invalidate();
            const Picture sdl = draw(*backend, true);
            backend->setBlendCopiesItself(true);
            backend->invalidate();
            const Picture own = draw(*backend, true);
            ASSERT_TRUE(own.rgba == sdl.rgba)
                << screen.name << " differs from SDL's at " << firstDifference(own.rgba, sdl.rgba, 1280);
            for (int gap : {0, 1, 3, 9}) {
                screens::step(gap);
                const Picture changed = draw(*backend, true);
                partial += !backend->lastDrewWhole() && !backend->lastRedrawn().empty();
                copies += backend->lastOwnCopies();
                backend->invalidate();
                const Picture whole = draw(*backend, true);
                ASSERT_TRUE(backend->lastDrewWhole());
                ASSERT_TRUE(changed.rgba == whole.rgba) << screen.name << " after " << gap << " frames differs at "
                                                        << firstDifference(changed.rgba, whole.rgba, 1280);
            }
        }
        EXPECT_GT(partial, 20);
        EXPECT_GT(copies, 0);
    }
}

} // namespace
