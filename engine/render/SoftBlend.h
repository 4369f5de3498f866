#pragma once
// Blending onto surfaces of 32-bit pixels a few pixels at a time, where SDL's software
// renderer works one at a time: a translucent rectangle, and a picture copied at its own size.
#include <SDL.h>

namespace engine {

// Blends colour over the part of rect inside clip and the surface as SDL_BlendFillRect does
// in SDL_BLENDMODE_BLEND (the surface's own clip rectangle, which SDL's renderer keeps as its
// own, is left alone). False, and nothing drawn, where the surface is not one of
// 8-bit channels in 32-bit pixels: the caller lets SDL draw it then.
// To the byte as SDL blends it, and through the format's masks on a surface with an alpha
// channel in another order than SDL's own, several times faster.
bool blendFillRect(SDL_Surface* surface, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color colour);

// Pixels of a picture: 32 bits each, alpha in the top byte, red in the bottom (ABGR8888, the
// game's own order) or the third (ARGB8888, how SDL keeps a mirrored picture).
struct PicturePixels {
    const void* pixels = nullptr;
    int pitch = 0, w = 0, h = 0;
    Uint32 format = 0;
};

// Copies src's part srcRect at its own size to dstRect's corner on a surface of RGB888 pixels
// (a window's), tinted by tint and blended by the picture's alpha, clipped to clip and the
// surface, as SDL_BlitSurface clips it, to the byte as SDL blends it: a tinted copy with each
// channel divided by 255, an untinted one of ABGR8888 pixels by SDL's own shortcut (shifts by
// 8 in place of divisions). False, and nothing drawn, for other formats and for an untinted
// ARGB8888 one, which SDL copies another way.
bool blendPicture(const PicturePixels& src, const SDL_Rect& srcRect, SDL_Surface* dst, SDL_Rect dstRect,
                  const SDL_Rect& clip, SDL_Color tint);

// The part `part` of src's srcRect stretched to dstW x dstH, to the byte as SDL_SoftStretchLinear
// stretches the whole (SDL's own bilinear arithmetic, row by row and column by column), into
// out (part.w x part.h pixels, outPitch bytes a row): a picture scaled past the window's
// edges is stretched only where it shows. False, and nothing written, for a source less than
// two pixels wide or high, which SDL reads outside of, and where SDL has no SSE2 (it rounds
// between its passes there).
bool stretchLinearPart(const PicturePixels& src, const SDL_Rect& srcRect, int dstW, int dstH, const SDL_Rect& part,
                       void* out, int outPitch);

} // namespace engine
