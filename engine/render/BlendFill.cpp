/*
 * Blends one colour into a clipped rectangle of 32-bit pixels with integer arithmetic. The
 * colour's premultiplied share and the mask of kept bytes are worked out once, then laid over each
 * row. With SSE2 a row goes sixteen bytes at a time and the byte loop finishes it; without, the
 * byte loop does it all. Both must round alike, or a rectangle's right edge would show another
 * shade.
 */
#include "engine/render/BlendFill.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// x / 255 for x up to 255 * 255, as SDL divides (rounding down), without a division.
inline unsigned div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

bool byteChannel(Uint32 mask) {
    return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

// Position of the mask's lowest set bit: 0xFF00 gives 8. An empty mask gives 32, too far to shift
// a Uint32, so the caller tests Amask before using its shift.
int shiftOf(Uint32 mask) {
    int s = 0;
    while (s < 32 && !(mask & (1u << s))) ++s;
    return s;
}

} // namespace

bool blendFillRect(SDL_Surface* surface, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color colour) {
    if (!surface || !surface->format || surface->format->BytesPerPixel != 4) return false;
    const SDL_PixelFormat& f = *surface->format;
    if (!byteChannel(f.Rmask) || !byteChannel(f.Gmask) || !byteChannel(f.Bmask) || (f.Amask && !byteChannel(f.Amask)))
        return false;
    const SDL_Rect all{0, 0, surface->w, surface->h};
    SDL_Rect inside, r;
    // Nothing left after clipping counts as done, so the caller has nothing to draw itself.
    if (!SDL_IntersectRect(&clip, &all, &inside) || !SDL_IntersectRect(&rect, &inside, &r)) return true;
    // SDL premultiplies the colour, then every channel keeps (255 - a) / 255 of itself and
    // gains the colour's; the alpha channel gains a. A surface without one ends up with 0 in
    // its spare byte.
    const unsigned a = colour.a, inva = 255 - a;
    // With a = 128, a red of 200 adds div255(25600) = 100; a pixel's red of 255 keeps div255(127 *
    // 255) = 127 and ends at 227.
    const Uint32 add = (div255(colour.r * a) << shiftOf(f.Rmask)) | (div255(colour.g * a) << shiftOf(f.Gmask)) |
                       (div255(colour.b * a) << shiftOf(f.Bmask)) | (f.Amask ? a << shiftOf(f.Amask) : 0u);
    const Uint32 keep = f.Amask ? 0xFFFFFFFFu : (f.Rmask | f.Gmask | f.Bmask);
    // Copied in memory order, so entry k belongs to byte k of a pixel whatever the machine's byte
    // order.
    uint8_t addBytes[4], keepBytes[4];
    std::memcpy(addBytes, &add, 4);
    std::memcpy(keepBytes, &keep, 4);
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock && SDL_LockSurface(surface) != 0) return false;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const int bytes = r.w * 4;
#if defined(__SSE2__)
    const __m128i vinva = _mm_set1_epi16(static_cast<short>(inva));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i vadd = _mm_set1_epi32(static_cast<int>(add));
    const __m128i vkeep = _mm_set1_epi32(static_cast<int>(keep));
#endif
    for (int y = 0; y < r.h; ++y) {
        uint8_t* p = base + static_cast<size_t>(r.y + y) * static_cast<size_t>(surface->pitch) + static_cast<size_t>(r.x) * 4;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= bytes; i += 16) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), vinva);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), vinva);
            // This is div255 in 16-bit lanes. The largest sum is 65025 + 1 + 254 = 65280, which
            // still fits unsigned, hence the logical shifts.
            lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
            // Never past 255: the colour's share is at most a, the pixel's at most 255 - a.
            const __m128i out = _mm_and_si128(_mm_add_epi8(_mm_packus_epi16(lo, hi), vadd), vkeep);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), out);
        }
#endif
        for (; i < bytes; ++i) {
            const unsigned k = static_cast<unsigned>(i & 3);
            p[i] = static_cast<uint8_t>((div255(inva * p[i]) + addBytes[k]) & keepBytes[k]);
        }
    }
    if (lock) SDL_UnlockSurface(surface);
    return true;
}

} // namespace engine
