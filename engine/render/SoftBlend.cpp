#include "engine/render/SoftBlend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// x / 255 for x up to 255 * 255, as SDL divides (rounding down), without a division.
inline unsigned div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

bool byteChannel(Uint32 mask) { return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u; }

int shiftOf(Uint32 mask) {
    int s = 0;
    while (s < 32 && !(mask & (1u << s))) ++s;
    return s;
}

// SDL's own shortcut for an untinted picture of ABGR8888 pixels onto RGB888 ones: red and blue
// worked on side by side in one word, each shifted down by 8 where it should be divided by 255,
// an opaque pixel copied, a clear one left alone; the spare byte takes a blended alpha.
inline uint32_t untintedPixel(uint32_t s, uint32_t d) {
    const uint32_t alpha = s >> 24;
    if (!alpha) return d;
    uint32_t s1 = s & 0xff00ff;
    s1 = (s1 >> 16) | (s1 << 16);
    s &= 0xff00;
    if (alpha == 255) return 0xff000000u | s | s1;
    uint32_t dalpha = d >> 24;
    uint32_t d1 = d & 0xff00ff;
    d1 = (d1 + ((s1 - d1) * alpha >> 8)) & 0xff00ff;
    d &= 0xff00;
    d = (d + ((s - d) * alpha >> 8)) & 0xff00;
    dalpha = alpha + (dalpha * (alpha ^ 0xFF) >> 8);
    return d1 | d | (dalpha << 24);
}

#if defined(__SSE2__)
// The low 32 bits of each lane's product.
inline __m128i mul32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif

void blendUntinted(const PicturePixels& src, int sx, int sy, int w, int h, SDL_Surface* dst, const SDL_Rect& at) {
#if defined(__SSE2__)
    const __m128i rb = _mm_set1_epi32(0xff00ff), g = _mm_set1_epi32(0xff00), ff = _mm_set1_epi32(0xff);
    const __m128i opaqueBits = _mm_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm_setzero_si128();
#endif
    for (int y = 0; y < h; ++y) {
        const auto* sp =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src.pixels) +
                                              static_cast<size_t>(sy + y) * static_cast<size_t>(src.pitch)) +
            sx;
        auto* dp = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) +
                                               static_cast<size_t>(at.y + y) * static_cast<size_t>(dst->pitch)) +
                   at.x;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + x));
            const __m128i alpha = _mm_srli_epi32(s, 24);
            __m128i s1 = _mm_and_si128(s, rb);
            s1 = _mm_or_si128(_mm_srli_epi32(s1, 16), _mm_slli_epi32(s1, 16));
            const __m128i sg = _mm_and_si128(s, g);
            const __m128i opaque = _mm_or_si128(opaqueBits, _mm_or_si128(sg, s1));
            // Most of a large picture is wholly opaque or wholly clear: the window's pixels are
            // then neither read nor, where clear, written.
            const __m128i isClear = _mm_cmpeq_epi32(alpha, zero), isOpaque = _mm_cmpeq_epi32(alpha, ff);
            if (_mm_movemask_epi8(isOpaque) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + x), opaque);
                continue;
            }
            if (_mm_movemask_epi8(isClear) == 0xFFFF) continue;
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + x));
            const __m128i d1 = _mm_and_si128(d, rb);
            const __m128i mixed1 =
                _mm_and_si128(_mm_add_epi32(d1, _mm_srli_epi32(mul32(_mm_sub_epi32(s1, d1), alpha), 8)), rb);
            const __m128i dg = _mm_and_si128(d, g);
            const __m128i mixedG =
                _mm_and_si128(_mm_add_epi32(dg, _mm_srli_epi32(mul32(_mm_sub_epi32(sg, dg), alpha), 8)), g);
            const __m128i dalpha =
                _mm_add_epi32(alpha, _mm_srli_epi32(mul32(_mm_srli_epi32(d, 24), _mm_xor_si128(alpha, ff)), 8));
            const __m128i mixed = _mm_or_si128(_mm_or_si128(mixed1, mixedG), _mm_slli_epi32(dalpha, 24));
            __m128i out = _mm_or_si128(_mm_and_si128(isOpaque, opaque), _mm_andnot_si128(isOpaque, mixed));
            out = _mm_or_si128(_mm_and_si128(isClear, d), _mm_andnot_si128(isClear, out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + x), out);
        }
#endif
        for (; x < w; ++x) dp[x] = untintedPixel(sp[x], dp[x]);
    }
}

} // namespace

bool blendFillRect(SDL_Surface* surface, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color colour) {
    if (!surface || !surface->format || surface->format->BytesPerPixel != 4) return false;
    const SDL_PixelFormat& f = *surface->format;
    if (!byteChannel(f.Rmask) || !byteChannel(f.Gmask) || !byteChannel(f.Bmask) || (f.Amask && !byteChannel(f.Amask)))
        return false;
    const SDL_Rect all{0, 0, surface->w, surface->h};
    SDL_Rect inside, r;
    if (!SDL_IntersectRect(&clip, &all, &inside) || !SDL_IntersectRect(&rect, &inside, &r)) return true;
    // SDL premultiplies the colour, then every channel keeps (255 - a) / 255 of itself and
    // gains the colour's; the alpha channel gains a. A surface without one ends up with 0 in
    // its spare byte.
    const unsigned a = colour.a, inva = 255 - a;
    const Uint32 add = (div255(colour.r * a) << shiftOf(f.Rmask)) | (div255(colour.g * a) << shiftOf(f.Gmask)) |
                       (div255(colour.b * a) << shiftOf(f.Bmask)) | (f.Amask ? a << shiftOf(f.Amask) : 0u);
    const Uint32 keep = f.Amask ? 0xFFFFFFFFu : (f.Rmask | f.Gmask | f.Bmask);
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
        uint8_t* p =
            base + static_cast<size_t>(r.y + y) * static_cast<size_t>(surface->pitch) + static_cast<size_t>(r.x) * 4;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= bytes; i += 16) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), vinva);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), vinva);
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

namespace {

// SDL's fixed point for a linear stretch: 16 bits of fraction, weights of 7 bits.
constexpr int kPrecision = 7;
constexpr int kFracOne = 1 << kPrecision;

// Where the stretch of n source pixels to m starts, and its step, as SDL works them out.
void stretchSteps(int n, int m, int& start, int& step) {
    step = static_cast<int>((static_cast<Uint32>(n) << 16) / static_cast<Uint32>(m));
    const int64_t half = static_cast<int64_t>(step) * 0x8000;
    start = static_cast<int>((half + 0x8000) >> 16) - 0x8000;
}

// For output pixel i of m: the source index of its first neighbour and its weight, as SDL
// pads the edges (the first or last source pixel, weighed whole).
inline void stretchTap(int i, int n, int start, int step, int& index, int& frac) {
    const int fp = start + i * step;
    if (fp < 0) {
        index = 0;
        frac = 0;
    } else if (static_cast<int>(static_cast<Uint32>(fp) >> 16) > n - 2) {
        index = n - 2;
        frac = kFracOne;
    } else {
        index = static_cast<int>(static_cast<Uint32>(fp) >> 16);
        frac = static_cast<int>((static_cast<Uint32>(fp) >> (16 - kPrecision)) & (kFracOne - 1));
    }
}

} // namespace

bool stretchLinearPart(const PicturePixels& src, const SDL_Rect& srcRect, int dstW, int dstH, const SDL_Rect& part,
                       void* out, int outPitch) {
#if !defined(__SSE2__)
    // Without SSE2 SDL rounds between the two passes: its picture is SDL's to draw.
    return false;
#endif
    const int n = srcRect.w, nh = srcRect.h;
    if (!src.pixels || n < 2 || nh < 2 || dstW <= 0 || dstH <= 0 || part.x < 0 || part.y < 0 ||
        part.x + part.w > dstW || part.y + part.h > dstH)
        return false;
    int startW = 0, stepW = 0, startH = 0, stepH = 0;
    stretchSteps(n, dstW, startW, stepW);
    stretchSteps(nh, dstH, startH, stepH);
    const auto* base = static_cast<const uint8_t*>(src.pixels) +
                       static_cast<size_t>(srcRect.y) * static_cast<size_t>(src.pitch) +
                       static_cast<size_t>(srcRect.x) * 4;
    std::vector<int> index(static_cast<size_t>(part.w)), frac(static_cast<size_t>(part.w));
    for (int x = 0; x < part.w; ++x)
        stretchTap(part.x + x, n, startW, stepW, index[static_cast<size_t>(x)], frac[static_cast<size_t>(x)]);
    for (int y = 0; y < part.h; ++y) {
        const int i = part.y + y;
        // The rows SDL pads take one source row, weighed whole.
        const int fp = startH + i * stepH;
        int row = 0, fracH = 0;
        bool padded = true;
        if (fp < 0) {
            row = 0;
        } else if (static_cast<int>(static_cast<Uint32>(fp) >> 16) > nh - 2) {
            row = nh - 1;
        } else {
            row = static_cast<int>(static_cast<Uint32>(fp) >> 16);
            fracH = static_cast<int>((static_cast<Uint32>(fp) >> (16 - kPrecision)) & (kFracOne - 1));
            padded = false;
        }
        const uint8_t* r0 = base + static_cast<size_t>(row) * static_cast<size_t>(src.pitch);
        const uint8_t* r1 = padded ? r0 : r0 + src.pitch;
        const int w0 = kFracOne - fracH, w1 = fracH;
        auto* o = static_cast<uint8_t*>(out) + static_cast<size_t>(y) * static_cast<size_t>(outPitch);
        for (int x = 0; x < part.w; ++x) {
            const uint8_t* a = r0 + index[static_cast<size_t>(x)] * 4;
            const uint8_t* b = r1 + index[static_cast<size_t>(x)] * 4;
            const int f = frac[static_cast<size_t>(x)], f2 = kFracOne - f;
            for (int c = 0; c < 4; ++c) {
                // Down the rows first, keeping the fraction, then across, as SDL's SSE2 code does.
                const int left = a[c] * w0 + b[c] * w1, right = a[c + 4] * w0 + b[c + 4] * w1;
                o[x * 4 + c] = static_cast<uint8_t>(std::min((left * f2 + right * f) >> (2 * kPrecision), 255));
            }
        }
    }
    return true;
}

bool blendPicture(const PicturePixels& src, const SDL_Rect& srcRect, SDL_Surface* dst, SDL_Rect dstRect,
                  const SDL_Rect& clip, SDL_Color tint) {
    if (!src.pixels || !dst || !dst->format || dst->format->format != SDL_PIXELFORMAT_RGB888) return false;
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
    const bool swap = src.format == SDL_PIXELFORMAT_ABGR8888;
    if (!swap && (src.format != SDL_PIXELFORMAT_ARGB8888 || !tinted)) return false;
    // Clipped as SDL_UpperBlit clips: the source to the picture, then the destination.
    int sx = srcRect.x, sy = srcRect.y, w = srcRect.w, h = srcRect.h;
    if (sx < 0) {
        w += sx;
        dstRect.x -= sx;
        sx = 0;
    }
    w = std::min(w, src.w - sx);
    if (sy < 0) {
        h += sy;
        dstRect.y -= sy;
        sy = 0;
    }
    h = std::min(h, src.h - sy);
    const SDL_Rect all{0, 0, dst->w, dst->h};
    SDL_Rect c;
    if (!SDL_IntersectRect(&clip, &all, &c)) return true;
    if (int dx = c.x - dstRect.x; dx > 0) {
        w -= dx;
        dstRect.x += dx;
        sx += dx;
    }
    if (int dx = dstRect.x + w - c.x - c.w; dx > 0) w -= dx;
    if (int dy = c.y - dstRect.y; dy > 0) {
        h -= dy;
        dstRect.y += dy;
        sy += dy;
    }
    if (int dy = dstRect.y + h - c.y - c.h; dy > 0) h -= dy;
    if (w <= 0 || h <= 0) return true;
    const bool lock = SDL_MUSTLOCK(dst);
    if (lock && SDL_LockSurface(dst) != 0) return false;
    if (!tinted) {
        blendUntinted(src, sx, sy, w, h, dst, dstRect);
        if (lock) SDL_UnlockSurface(dst);
        return true;
    }
    // Per pixel, in the window's byte order (blue, green, red, spare): the picture's channels
    // tinted, its alpha tinted, the colour weighed by that alpha, and the window's pixel
    // keeping (255 - alpha) / 255 of itself; the spare byte ends up 0.
    const unsigned tr = tint.r, tg = tint.g, tb = tint.b, ta = tint.a;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), full = _mm_set1_epi16(255);
    const __m128i tints =
        _mm_setr_epi16(static_cast<short>(tb), static_cast<short>(tg), static_cast<short>(tr), static_cast<short>(ta),
                       static_cast<short>(tb), static_cast<short>(tg), static_cast<short>(tr), static_cast<short>(ta));
    const __m128i rgbOnly = _mm_set1_epi32(0x00FFFFFF);
    auto div = [&](__m128i x) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8); };
    // Two pixels in 16-bit lanes, blue first.
    auto blend2 = [&](__m128i s, __m128i d) {
        if (swap) s = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
        s = div(_mm_mullo_epi16(s, tints));
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        s = div(_mm_mullo_epi16(s, a));
        return _mm_add_epi16(s, div(_mm_mullo_epi16(_mm_sub_epi16(full, a), d)));
    };
#endif
    for (int y = 0; y < h; ++y) {
        const auto* sp = static_cast<const uint8_t*>(src.pixels) +
                         static_cast<size_t>(sy + y) * static_cast<size_t>(src.pitch) + static_cast<size_t>(sx) * 4;
        auto* dp = static_cast<uint8_t*>(dst->pixels) +
                   static_cast<size_t>(dstRect.y + y) * static_cast<size_t>(dst->pitch) +
                   static_cast<size_t>(dstRect.x) * 4;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + x * 4));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + x * 4));
            const __m128i lo = blend2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
            const __m128i hi = blend2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + x * 4), _mm_and_si128(_mm_packus_epi16(lo, hi), rgbOnly));
        }
#endif
        for (; x < w; ++x) {
            const uint8_t* s = sp + x * 4;
            uint8_t* d = dp + x * 4;
            const unsigned r = div255(s[swap ? 0 : 2] * tr), g = div255(s[1] * tg), b = div255(s[swap ? 2 : 0] * tb);
            const unsigned a = div255(s[3] * ta);
            d[0] = static_cast<uint8_t>(div255(b * a) + div255((255 - a) * d[0]));
            d[1] = static_cast<uint8_t>(div255(g * a) + div255((255 - a) * d[1]));
            d[2] = static_cast<uint8_t>(div255(r * a) + div255((255 - a) * d[2]));
            d[3] = 0;
        }
    }
    if (lock) SDL_UnlockSurface(dst);
    return true;
}

} // namespace engine
