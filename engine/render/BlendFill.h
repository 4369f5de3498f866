#pragma once
// A translucent rectangle blended onto a surface of 32-bit pixels, to the byte as SDL's
// software renderer blends it (SDL_BlendFillRect with SDL_BLENDMODE_BLEND), several times
// faster: SDL works a pixel at a time, and through the format's masks on a surface with an
// alpha channel in another order than its own.
#include <SDL.h>

namespace engine {

// Blends colour over the part of rect inside clip and the surface as SDL_BlendFillRect does
// in SDL_BLENDMODE_BLEND (the surface's own clip rectangle, which SDL's renderer keeps as its
// own, is left alone). False, and nothing drawn, where the surface is not one of
// 8-bit channels in 32-bit pixels: the caller lets SDL draw it then.
bool blendFillRect(SDL_Surface* surface, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color colour);

} // namespace engine
