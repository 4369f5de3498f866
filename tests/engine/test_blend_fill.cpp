// The translucent rectangles the renderer blends itself must come out as SDL's own, to the
// byte, on every kind of surface a window or the offscreen picture can be.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/render/BlendFill.h"

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr noise(Uint32 format, int w, int h, unsigned seed) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format), &SDL_FreeSurface);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < w * 4; ++x) row[x] = static_cast<uint8_t>(rng());
    }
    return s;
}

// What SDL's software renderer draws for a translucent rectangle on that surface.
void sdlFill(SDL_Surface* s, const SDL_Rect& rect, SDL_Color c, const SDL_Rect* clip = nullptr) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    SDL_RenderSetClipRect(r, clip);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(r, &rect);
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
}

bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const uint8_t*>(a->pixels) + static_cast<size_t>(y) * a->pitch,
                        static_cast<const uint8_t*>(b->pixels) + static_cast<size_t>(y) * b->pitch,
                        static_cast<size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

TEST(BlendFill, EveryAlphaOnEveryThirtyTwoBitFormatMatchesSdl) {
    struct Case {
        Uint32 format;
        const char* name;
    };
    // The offscreen picture's, an X11 window's, and the other orders SDL can hand a window.
    const Case formats[] = {{SDL_PIXELFORMAT_RGBA32, "RGBA32"},     {SDL_PIXELFORMAT_RGB888, "RGB888"},
                            {SDL_PIXELFORMAT_ARGB8888, "ARGB8888"}, {SDL_PIXELFORMAT_BGR888, "BGR888"},
                            {SDL_PIXELFORMAT_BGRA8888, "BGRA8888"}, {SDL_PIXELFORMAT_RGBX8888, "RGBX8888"}};
    // Rectangles inside, across the edges, wider than a vector step and narrower, and outside.
    const SDL_Rect rects[] = {{0, 0, 37, 23}, {3, 2, 1, 1}, {5, 4, 6, 3}, {-4, -3, 20, 10}, {30, 15, 40, 40}, {50, 50, 4, 4}};
    for (const Case& c : formats)
        for (int alpha = 0; alpha <= 255; ++alpha) {
            const SDL_Color colour{static_cast<Uint8>(alpha * 7), static_cast<Uint8>(255 - alpha), static_cast<Uint8>(alpha ^ 0x5A),
                                   static_cast<Uint8>(alpha)};
            const SDL_Rect& rect = rects[alpha % std::size(rects)];
            SurfacePtr ours = noise(c.format, 37, 23, static_cast<unsigned>(alpha));
            SurfacePtr sdl = noise(c.format, 37, 23, static_cast<unsigned>(alpha));
            ASSERT_TRUE(engine::blendFillRect(ours.get(), rect, SDL_Rect{0, 0, 1000, 1000}, colour)) << c.name;
            sdlFill(sdl.get(), rect, colour);
            ASSERT_TRUE(samePixels(ours.get(), sdl.get())) << c.name << " alpha " << alpha;
        }
}

TEST(BlendFill, KeepsToTheClipAndLeavesOtherSurfacesToSdl) {
    SurfacePtr ours = noise(SDL_PIXELFORMAT_RGBA32, 40, 30, 1);
    SurfacePtr sdl = noise(SDL_PIXELFORMAT_RGBA32, 40, 30, 1);
    const SDL_Rect clip{7, 5, 19, 11}, rect{0, 0, 40, 30};
    // The surface's own clip rectangle is SDL's to keep: the fill goes by the one it is given.
    const SDL_Rect stale{0, 0, 2, 2};
    SDL_SetClipRect(ours.get(), &stale);
    ASSERT_TRUE(engine::blendFillRect(ours.get(), rect, clip, SDL_Color{200, 100, 50, 90}));
    sdlFill(sdl.get(), rect, SDL_Color{200, 100, 50, 90}, &clip);
    EXPECT_TRUE(samePixels(ours.get(), sdl.get()));
    EXPECT_EQ(ours->clip_rect.w, 2);

    SurfacePtr small(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 16, SDL_PIXELFORMAT_RGB565), &SDL_FreeSurface);
    EXPECT_FALSE(engine::blendFillRect(small.get(), rect, rect, SDL_Color{1, 2, 3, 4}));
    EXPECT_FALSE(engine::blendFillRect(nullptr, rect, rect, SDL_Color{1, 2, 3, 4}));
}

} // namespace
