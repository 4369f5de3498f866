// What the renderer blends itself must come out as SDL's own: the translucent rectangles to
// the byte on every kind of surface a window or the offscreen picture can be, and pictures
// copied into a window to the byte wherever they are tinted.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/render/SoftBlend.h"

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
    const SDL_Rect rects[] = {{0, 0, 37, 23},   {3, 2, 1, 1},     {5, 4, 6, 3},
                              {-4, -3, 20, 10}, {30, 15, 40, 40}, {50, 50, 4, 4}};
    for (const Case& c : formats)
        for (int alpha = 0; alpha <= 255; ++alpha) {
            const SDL_Color colour{static_cast<Uint8>(alpha * 7), static_cast<Uint8>(255 - alpha),
                                   static_cast<Uint8>(alpha ^ 0x5A), static_cast<Uint8>(alpha)};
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

// SDL's own copy of part of a picture onto a window's pixels, tinted and blended.
void sdlBlit(SDL_Surface* src, const SDL_Rect& part, SDL_Surface* dst, SDL_Rect at, SDL_Color tint,
             const SDL_Rect& clip) {
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceColorMod(src, tint.r, tint.g, tint.b);
    SDL_SetSurfaceAlphaMod(src, tint.a);
    SDL_SetClipRect(dst, &clip);
    SDL_Rect from = part;
    SDL_BlitSurface(src, &from, dst, &at);
}

TEST(BlendPicture, TintedCopiesMatchSdlWhereverTheyAreCut) {
    struct Case {
        SDL_Color tint;
        SDL_Rect part, at, clip;
    };
    const Case cases[] = {
        {{255, 255, 255, 100}, {0, 0, 23, 17}, {5, 3, 23, 17}, {0, 0, 40, 30}},   // faded, whole
        {{211, 191, 160, 255}, {2, 1, 13, 9}, {0, 0, 13, 9}, {0, 0, 40, 30}},     // tinted, opaque
        {{200, 90, 30, 57}, {0, 0, 23, 17}, {-6, -4, 23, 17}, {0, 0, 40, 30}},    // past the top left
        {{10, 250, 128, 200}, {0, 0, 23, 17}, {30, 20, 23, 17}, {0, 0, 40, 30}},  // past the bottom right
        {{255, 255, 254, 255}, {-3, -2, 30, 25}, {4, 4, 30, 25}, {0, 0, 40, 30}}, // more than the picture
        {{255, 0, 255, 1}, {0, 0, 23, 17}, {8, 6, 23, 17}, {10, 7, 5, 3}},        // a small clip
        {{128, 128, 128, 128}, {0, 0, 23, 17}, {8, 6, 23, 17}, {50, 50, 5, 5}},   // clipped away
    };
    for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888})
        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            SurfacePtr picture = noise(format, 23, 17, 7 + static_cast<unsigned>(k));
            SurfacePtr ours = noise(SDL_PIXELFORMAT_RGB888, 40, 30, 3 + static_cast<unsigned>(k));
            SurfacePtr sdl = noise(SDL_PIXELFORMAT_RGB888, 40, 30, 3 + static_cast<unsigned>(k));
            // SDL leaves a window's spare byte 0 where it blends.
            for (SDL_Surface* s : {ours.get(), sdl.get()})
                for (int y = 0; y < s->h; ++y)
                    for (int x = 0; x < s->w; ++x) static_cast<uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3] = 0;
            const engine::PicturePixels px{picture->pixels, picture->pitch, picture->w, picture->h, format};
            ASSERT_TRUE(engine::blendPicture(px, c.part, ours.get(), c.at, c.clip, c.tint));
            sdlBlit(picture.get(), c.part, sdl.get(), c.at, c.tint, c.clip);
            EXPECT_TRUE(samePixels(ours.get(), sdl.get())) << "case " << k;
        }
}

TEST(BlendPicture, UntintedCopiesMatchSdlsShortcutAndOtherFormatsAreLeftToSdl) {
    // Clear, opaque and every alpha between, on windows whose spare byte is anything.
    for (int k = 0; k < 4; ++k) {
        SurfacePtr picture = noise(SDL_PIXELFORMAT_ABGR8888, 37, 21, 11 + static_cast<unsigned>(k));
        auto* alpha = static_cast<uint8_t*>(picture->pixels) + 3;
        for (int i = 0; i < 37 * 21; i += 5) alpha[i * 4] = i % 2 ? 255 : 0;
        // Rows wholly opaque and wholly clear, as most of a large picture is.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 37; ++x) alpha[y * picture->pitch + x * 4] = y < 6 ? 255 : 0;
        SurfacePtr ours = noise(SDL_PIXELFORMAT_RGB888, 40, 30, 12 + static_cast<unsigned>(k));
        SurfacePtr sdl = noise(SDL_PIXELFORMAT_RGB888, 40, 30, 12 + static_cast<unsigned>(k));
        const SDL_Rect part{k, 0, 37 - k, 21}, at{k * 2 - 3, k, 37 - k, 21}, clip{0, 0, 40, 30};
        const engine::PicturePixels px{picture->pixels, picture->pitch, 37, 21, SDL_PIXELFORMAT_ABGR8888};
        ASSERT_TRUE(engine::blendPicture(px, part, ours.get(), at, clip, SDL_Color{255, 255, 255, 255}));
        sdlBlit(picture.get(), part, sdl.get(), at, SDL_Color{255, 255, 255, 255}, clip);
        EXPECT_TRUE(samePixels(ours.get(), sdl.get())) << "case " << k;
    }

    SurfacePtr picture = noise(SDL_PIXELFORMAT_ABGR8888, 8, 8, 1);
    SurfacePtr window = noise(SDL_PIXELFORMAT_RGB888, 8, 8, 2);
    SurfacePtr rgba = noise(SDL_PIXELFORMAT_RGBA32, 8, 8, 1);
    const SDL_Rect all{0, 0, 8, 8};
    const engine::PicturePixels px{picture->pixels, picture->pitch, 8, 8, SDL_PIXELFORMAT_ABGR8888};
    EXPECT_FALSE(engine::blendPicture(px, all, rgba.get(), all, all, SDL_Color{255, 255, 255, 255}));
    engine::PicturePixels other = px;
    other.format = SDL_PIXELFORMAT_ARGB8888;
    EXPECT_FALSE(engine::blendPicture(other, all, window.get(), all, all, SDL_Color{255, 255, 255, 255}));
    other.format = SDL_PIXELFORMAT_RGBA8888;
    EXPECT_FALSE(engine::blendPicture(other, all, window.get(), all, all, SDL_Color{255, 255, 255, 200}));
}

// A scaled picture is stretched only where it shows: any part of the stretch must be that
// part of SDL's own, growing or shrinking, by whole and odd factors.
TEST(StretchLinearPart, AnyPartIsThatPartOfSdlsStretch) {
    struct Case {
        int srcW, srcH, dstW, dstH;
        SDL_Rect part;
    };
    const Case cases[] = {
        {23, 17, 61, 45, {0, 0, 61, 45}},         {23, 17, 61, 45, {7, 30, 40, 15}}, {64, 64, 13, 9, {0, 0, 13, 9}},
        {64, 64, 13, 9, {12, 8, 1, 1}},           {2, 2, 50, 3, {0, 0, 50, 3}},      {40, 30, 40, 31, {0, 0, 40, 31}},
        {100, 7, 301, 700, {150, 600, 151, 100}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SurfacePtr picture = noise(SDL_PIXELFORMAT_ABGR8888, c.srcW + 3, c.srcH + 2, 21 + static_cast<unsigned>(k));
        const SDL_Rect src{2, 1, c.srcW, c.srcH};
        SurfacePtr whole(SDL_CreateRGBSurfaceWithFormat(0, c.dstW, c.dstH, 32, SDL_PIXELFORMAT_ABGR8888),
                         &SDL_FreeSurface);
        ASSERT_EQ(SDL_SoftStretchLinear(picture.get(), &src, whole.get(), nullptr), 0) << SDL_GetError();
        const engine::PicturePixels px{picture->pixels, picture->pitch, picture->w, picture->h,
                                       SDL_PIXELFORMAT_ABGR8888};
        std::vector<uint32_t> part(static_cast<size_t>(c.part.w) * static_cast<size_t>(c.part.h));
        ASSERT_TRUE(engine::stretchLinearPart(px, src, c.dstW, c.dstH, c.part, part.data(), c.part.w * 4));
        for (int y = 0; y < c.part.h; ++y)
            ASSERT_EQ(
                std::memcmp(&part[static_cast<size_t>(y) * c.part.w],
                            static_cast<const uint8_t*>(whole->pixels) + (c.part.y + y) * whole->pitch + c.part.x * 4,
                            static_cast<size_t>(c.part.w) * 4),
                0)
                << "case " << k << " row " << y;
    }
    // A picture one pixel wide is SDL's to stretch.
    SurfacePtr thin = noise(SDL_PIXELFORMAT_ABGR8888, 1, 8, 1);
    const engine::PicturePixels px{thin->pixels, thin->pitch, 1, 8, SDL_PIXELFORMAT_ABGR8888};
    uint32_t out[16];
    EXPECT_FALSE(engine::stretchLinearPart(px, SDL_Rect{0, 0, 1, 8}, 4, 4, SDL_Rect{0, 0, 4, 4}, out, 16));
}

} // namespace
