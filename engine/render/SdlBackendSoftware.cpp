// What only SDL's software renderer needs: pictures the backend can read in a window, the
// fills and copies the backend blends itself, and large scaled pictures stretched once and
// kept. SDL's software renderer does all of it again each frame, on the CPU.
#include "engine/render/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/SoftBlend.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

namespace engine {

SDL_Texture* SdlBackend::readableTexture(Uint32 format, int w, int h) {
    // The pictures SDL's software renderer blends in a window are blended by the backend
    // itself (drawOwnFills), which reads them where SDL keeps them: a streaming texture's
    // pixels stay where locking it shows them. Blended as SDL_CreateTextureFromSurface
    // would have them; the caller fills the pixels (pixelsOf_).
    SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (!t || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
        if (t) SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_UnlockTexture(t);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    pixelsOf_[t] = PicturePixels{pixels, pitch, w, h, format};
    return t;
}

SDL_Texture* SdlBackend::readableCopyOf(SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    if (format != SDL_PIXELFORMAT_ABGR8888 || SDL_HasColorKey(surface)) return nullptr;
    SDL_Texture* t = readableTexture(format, surface->w, surface->h);
    if (!t) return nullptr;
    const PicturePixels& px = pixelsOf_[t];
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(static_cast<uint8_t*>(const_cast<void*>(px.pixels)) + static_cast<size_t>(y) * static_cast<size_t>(px.pitch),
                    static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                    static_cast<size_t>(surface->w) * 4);
    return t;
}

namespace {
struct Corners {
    float x0, y0, x1, y1;
};
// The smallest and largest x and y of a quad's corners.
Corners cornersOf(const SDL_Vertex* v) {
    Corners c{v[0].position.x, v[0].position.y, v[0].position.x, v[0].position.y};
    for (int k = 1; k < 4; ++k) {
        c.x0 = std::min(c.x0, v[k].position.x);
        c.x1 = std::max(c.x1, v[k].position.x);
        c.y0 = std::min(c.y0, v[k].position.y);
        c.y1 = std::max(c.y1, v[k].position.y);
    }
    return c;
}
// The part of a picture SDL copies for an upright quad: from the top-left corner's texture
// coordinates to the bottom-right's, in whole texels.
// SDL reads a copy from the corner nearest the origin (a) to the farthest (b).
void sdlCorners(const SDL_Vertex* v, int& a, int& b) {
    a = 0;
    b = 0;
    for (int k = 1; k < 4; ++k) {
        if (v[k].position.x <= v[a].position.x && v[k].position.y <= v[a].position.y) a = k;
        if (v[k].position.x >= v[b].position.x && v[k].position.y >= v[b].position.y) b = k;
    }
}
SDL_Rect sdlSourceRect(const SDL_Vertex* v, int texW, int texH) {
    int a = 0, b = 0;
    sdlCorners(v, a, b);
    SDL_Rect r;
    r.x = static_cast<int>(v[a].tex_coord.x * static_cast<float>(texW));
    r.y = static_cast<int>(v[a].tex_coord.y * static_cast<float>(texH));
    r.w = static_cast<int>(v[b].tex_coord.x * static_cast<float>(texW) - static_cast<float>(r.x));
    r.h = static_cast<int>(v[b].tex_coord.y * static_cast<float>(texH) - static_cast<float>(r.y));
    return r;
}
// SDL's own linear stretch of part src of a picture into w x h pixels of the same format.
bool sdlStretch(const PicturePixels& from, const SDL_Rect& src, void* out, int w, int h, int pitch) {
    SDL_Surface* in = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(from.pixels), from.w, from.h, 32, from.pitch, from.format);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(out, w, h, 32, pitch, from.format);
    const bool ok = in && to && SDL_SoftStretchLinear(in, &src, to, nullptr) == 0;
    SDL_FreeSurface(in);
    SDL_FreeSurface(to);
    return ok;
}
} // namespace

void SdlBackend::findOwnFills(const Renderer& list, bool copyUpright) {
    fills_.assign(list.quads().size(), 0);
    fillTarget_ = nullptr;
    if (!ownFills_ || !copyUpright) return;
    fillTarget_ = surface_ ? surface_ : SDL_GetWindowSurface(window_);
    if (!fillTarget_ || fillTarget_->format->BytesPerPixel != 4) {
        fillTarget_ = nullptr;
        return;
    }
    // SDL's software renderer fills an untextured quad as a rectangle when its two triangles
    // share the diagonal from its top-left corner to its bottom-right (splitQuads made them so
    // for every upright one, its corners cut to whole pixels) and its corners share a colour;
    // it fills with plain blending, whatever the batch asked.
    // In a window, so are the quads it copies, tinted and blended: at their pictures' own
    // sizes (the kept stretched copies among them), and scaled, which SDL stretches first.
    const bool copies = ownCopies_ && softwareWindow_ && fillTarget_->format->format == SDL_PIXELFORMAT_RGB888;
    for (const DrawCommand& c : list.commands()) {
        if (c.kind != DrawCommand::Kind::Quads || c.blend == BlendMode::Additive || (c.texture && !copies)) continue;
        SDL_Texture* picture = textureFor(c.texture);
        for (uint32_t i = c.firstQuad; i < c.firstQuad + c.quadCount; ++i) {
            const SDL_Vertex* v = vertices_.data() + static_cast<size_t>(i) * 4;
            const int* idx = indices_.data() + static_cast<size_t>(i) * 6;
            bool uniform = true;
            for (int k = 1; k < 4; ++k)
                uniform = uniform && std::memcmp(&v[k].color, &v[0].color, sizeof(SDL_Color)) == 0;
            const auto [x0, y0, x1, y1] = cornersOf(v);
            int corners = 0;
            for (int k = 0; k < 4; ++k) {
                const SDL_FPoint& p = v[k].position;
                if ((p.x == x0 || p.x == x1) && (p.y == y0 || p.y == y1) && std::trunc(p.x) == p.x && std::trunc(p.y) == p.y)
                    corners |= 1 << ((p.x == x1) + 2 * (p.y == y1));
            }
            // The triangles' shared vertices: the first triangle's that the second has too.
            int shared = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 3; b < 6; ++b)
                    if (idx[a] == idx[b]) {
                        const SDL_FPoint& p = v[idx[a] - static_cast<int>((i - c.firstQuad) * 4)].position;
                        shared |= 1 << ((p.x == x1) + 2 * (p.y == y1));
                    }
            if (!uniform || corners != 0xF || shared != (1 | 8) || x1 <= x0 || y1 <= y0) continue;
            if (!c.texture) {
                fills_[i] = kOwnFill;
                continue;
            }
            SDL_Texture* t = stretchedFor_[i] ? stretchedFor_[i] : picture;
            const auto px = pixelsOf_.find(t);
            if (px == pixelsOf_.end()) continue;
            const SDL_Rect src = sdlSourceRect(v, px->second.w, px->second.h);
            // SDL copies an untinted mirrored copy its own way.
            const bool tinted = v[0].color.r != 255 || v[0].color.g != 255 || v[0].color.b != 255 || v[0].color.a != 255;
            if (px->second.format != SDL_PIXELFORMAT_ABGR8888 && !tinted) continue;
            if (src.w == static_cast<int>(x1 - x0) && src.h == static_cast<int>(y1 - y0)) fills_[i] = kOwnCopy;
            else if (src.w > 0 && src.h > 0 && px->second.format == SDL_PIXELFORMAT_ABGR8888) fills_[i] = kOwnScaled;
        }
    }
}

void SdlBackend::drawOwnFills(const DrawCommand& c, SDL_Texture* t, uint32_t from, uint32_t to,
                              const PixelRect* area) {
    const std::vector<PixelRect>& bounds = diff_.bounds();
    // What SDL has queued goes first, as it would have; the fills then clip as SDL clips them.
    SDL_RenderFlush(renderer_);
    SDL_Rect clip{0, 0, width_, height_};
    if (!clips_.empty() && clips_.back().active) {
        const ClipLevel& l = clips_.back();
        const SDL_Rect r{l.x, l.y, l.w, l.h};
        if (!SDL_IntersectRect(&r, &clip, &clip)) return;
    }
    for (uint32_t q = from; q < to; ++q) {
        const uint32_t i = c.firstQuad + q;
        if (area && !bounds[i].intersects(*area)) continue;
        const SDL_Vertex* v = vertices_.data() + static_cast<size_t>(i) * 4;
        const auto [x0, y0, x1, y1] = cornersOf(v);
        const SDL_Rect rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
        if (fills_[i] == kOwnCopy) {
            const PicturePixels& px = pixelsOf_.at(t);
            if (blendPicture(px, sdlSourceRect(v, px.w, px.h), fillTarget_, rect, clip, v[0].color)) ++ownCopiesDrawn_;
            else logOnce("cannot copy a picture into the window by itself");
            continue;
        }
        if (fills_[i] == kOwnScaled) {
            if (drawScaled(pixelsOf_.at(t), v, rect, clip)) {
                ++ownCopiesDrawn_;
                continue;
            }
            // Cut by a clip inside the window, SDL stretches only the part it keeps, from a
            // rounded part of the picture: SDL draws it.
            const int* idx = indices_.data() + static_cast<size_t>(i) * 6;
            int local[6];
            for (int j = 0; j < 6; ++j) local[j] = idx[j] - static_cast<int>(q * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(renderer_, t, vertices_.data() + static_cast<size_t>(i) * 4, 4, local, 6);
            ++geometryCalls_;
            continue;
        }
        if (blendFillRect(fillTarget_, rect, clip, v[0].color)) {
            ++ownFillsDrawn_;
            continue;
        }
        // A surface of another kind: SDL blends it.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, v[0].color.r, v[0].color.g, v[0].color.b, v[0].color.a);
        SDL_RenderFillRect(renderer_, &rect);
    }
}

bool SdlBackend::drawScaled(const PicturePixels& px, const SDL_Vertex* v, const SDL_Rect& rect, const SDL_Rect& clip) {
    // SDL stretches the whole picture to the copy's size, then blends that in cut to the clip:
    // so does the backend, where that is what SDL does (the copy inside the clip, or reaching
    // past the window's edge).
    const SDL_Rect all{0, 0, fillTarget_->w, fillTarget_->h};
    SDL_Rect inClip;
    const bool pastEdge = rect.x < 0 || rect.y < 0 || rect.x + rect.w > all.w || rect.y + rect.h > all.h;
    if (!pastEdge && !(SDL_IntersectRect(&rect, &clip, &inClip) && SDL_RectEquals(&inClip, &rect))) return false;
    SDL_Rect inWindow, seen;
    if (!SDL_IntersectRect(&rect, &all, &inWindow) || !SDL_IntersectRect(&inWindow, &clip, &seen)) return true;
    const SDL_Rect src = sdlSourceRect(v, px.w, px.h);
    // Only the part that shows is stretched, as SDL would stretch it whole.
    const SDL_Rect part{seen.x - rect.x, seen.y - rect.y, seen.w, seen.h};
    size_t n = static_cast<size_t>(seen.w) * static_cast<size_t>(seen.h);
    if (scratch_.size() < n) scratch_.resize(n);
    if (stretchLinearPart(px, src, rect.w, rect.h, part, scratch_.data(), seen.w * 4)) {
        scratchNeed_ = std::max(scratchNeed_, n);
        const PicturePixels scaled{scratch_.data(), seen.w * 4, seen.w, seen.h, px.format};
        return blendPicture(scaled, SDL_Rect{0, 0, seen.w, seen.h}, fillTarget_, seen, clip, v[0].color);
    }
    n = static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h);
    if (scratch_.size() < n) scratch_.resize(n);
    scratchNeed_ = std::max(scratchNeed_, n);
    if (!sdlStretch(px, src, scratch_.data(), rect.w, rect.h, rect.w * 4)) return false;
    const PicturePixels scaled{scratch_.data(), rect.w * 4, rect.w, rect.h, px.format};
    return blendPicture(scaled, SDL_Rect{0, 0, rect.w, rect.h}, fillTarget_, rect, clip, v[0].color);
}

namespace {
// A copy at least this large is kept only at the size its picture shows at now: a slow zoom
// would make a new one every few frames. Smaller ones (stars that twinkle, dust) are kept at
// every size they come in.
constexpr int kLargeStretched = 96 * 96;
// Frames a stretched copy is kept after its last use (a picture that blinks out for a frame).
constexpr unsigned kStretchedKeep = 10;
} // namespace

bool SdlBackend::StretchKey::large() const { return w * h >= kLargeStretched; }

void SdlBackend::useStretchedCopies(const Renderer& list) {
    const std::vector<Quad>& quads = list.quads();
    stretchedFor_.assign(quads.size(), nullptr);
    ++frame_;
    asked_.swap(lastAsked_);
    asked_.clear();
    // SDL's software renderer stretches a scaled copy afresh each time it draws one, into a
    // picture of the copy's size that it then blends in. A quad that keeps its size from frame
    // to frame (a planet rising, a logo fading, a star of the same size as the frame before)
    // draws from that picture stretched once instead: the same stretch, then the same blend,
    // so the same pixels; and a clip cuts it exactly, as it cuts any copy of a picture's own
    // size.
    std::unordered_set<uint64_t> largeNow; // pictures drawn from a large copy this frame
    for (const DrawCommand& c : list.commands()) {
        if (!keepStretched_ || c.kind != DrawCommand::Kind::Quads || !c.texture) continue;
        for (uint32_t i = c.firstQuad; i < c.firstQuad + c.quadCount; ++i) {
            if (!scaledCopies_[i]) continue;
            SDL_Vertex* v = vertices_.data() + static_cast<size_t>(i) * 4;
            int a = 0, b = 0;
            sdlCorners(v, a, b);
            const SDL_Rect src = sdlSourceRect(v, c.texture->getPixelsWide(), c.texture->getPixelsHigh());
            StretchKey key{c.texture->serial(), src.x, src.y, src.w, src.h, 0, 0, false};
            key.w = static_cast<int>(v[b].position.x - v[a].position.x);
            key.h = static_cast<int>(v[b].position.y - v[a].position.y);
            // A picture mirrored left to right takes SDL's other path, which in a window can be
            // kept too (stretchedCopy); one turned upside down is left to SDL.
            if (key.sw < 0 && softwareWindow_) {
                key.sw = -key.sw;
                key.sx -= key.sw;
                key.mirrored = true;
            }
            if (key.sw <= 0 || key.sh <= 0 || key.w <= 0 || key.h <= 0) continue;
            asked_.insert(key);
            SDL_Texture* t = nullptr;
            if (auto it = stretched_.find(key); it != stretched_.end()) {
                it->second.lastUsed = frame_;
                t = it->second.texture;
            } else if (lastAsked_.count(key) || (key.large() && dropUnusedCopiesOf(key))) {
                // A size asked for in two frames running is worth a copy: one that changes
                // every frame (a picture growing) would be stretched twice for nothing. A large
                // picture kept at another size that nothing drew this frame has moved to this
                // one (a planet sliding, whose edge rounds to a pixel more or less): its copy
                // goes first and this size is stretched into a copy at once, so that neither a
                // second copy nor SDL's own stretch of it (as large) is ever held beside it.
                t = stretchedCopy(c.texture, key);
            }
            if (!t) continue;
            if (key.large()) largeNow.insert(key.serial);
            stretchedFor_[i] = t;
            for (int k = 0; k < 4; ++k) {
                v[k].tex_coord.x = v[k].position.x == v[a].position.x ? 0.0f : 1.0f;
                v[k].tex_coord.y = v[k].position.y == v[a].position.y ? 0.0f : 1.0f;
            }
        }
    }
    // A large copy at a size its picture has left goes at once; any copy not drawn for a while
    // goes too.
    for (auto it = stretched_.begin(); it != stretched_.end();) {
        const Stretched& e = it->second;
        if (e.lastUsed == frame_ ||
            (frame_ - e.lastUsed <= kStretchedKeep && !(it->first.large() && largeNow.count(it->first.serial))))
            ++it;
        else
            it = dropStretched(it);
    }
}

bool SdlBackend::dropUnusedCopiesOf(const StretchKey& key) {
    bool dropped = false;
    for (auto it = stretched_.begin(); it != stretched_.end();) {
        if (it->first.serial != key.serial || it->first.mirrored != key.mirrored || !it->first.large() ||
            it->second.lastUsed == frame_) {
            ++it;
            continue;
        }
        it = dropStretched(it);
        dropped = true;
    }
    return dropped;
}

SdlBackend::StretchedMap::iterator SdlBackend::dropStretched(StretchedMap::iterator it) {
    pixelsOf_.erase(it->second.texture);
    SDL_DestroyTexture(it->second.texture);
    stretchedBytes_ -= it->second.bytes;
    return stretched_.erase(it);
}

SDL_Texture* SdlBackend::stretchedCopy(Texture* texture, const StretchKey& key) {
    // Copies kept are worth at most a screen and a quarter of pixels.
    const size_t bytes = static_cast<size_t>(key.w) * static_cast<size_t>(key.h) * 4;
    const size_t budget = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 5;
    if (stretchedBytes_ + bytes > budget) return nullptr;
    SDL_Texture* picture = textureFor(texture);
    Uint32 format = 0;
    if (!picture || SDL_QueryTexture(picture, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
    const SDL_Rect src{key.sx, key.sy, key.sw, key.sh};
    SDL_Texture* t = nullptr;
    if (const auto px = pixelsOf_.find(picture); px != pixelsOf_.end()) {
        t = readableStretch(px->second, src, key);
    } else if (!key.mirrored) {
        t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, key.w, key.h);
        if (t) {
            // Stretched as SDL stretches it before blending: no blend, no tint.
            SDL_SetRenderTarget(renderer_, t);
            SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(picture, 255, 255, 255);
            SDL_SetTextureAlphaMod(picture, 255);
            const SDL_Rect all{0, 0, key.w, key.h};
            const int rc = SDL_RenderCopy(renderer_, picture, &src, &all);
            SDL_SetRenderTarget(renderer_, nullptr);
            fitToOutput();
            if (rc != 0) {
                SDL_DestroyTexture(t);
                t = nullptr;
            }
        }
    }
    if (!t) {
        logOnce("cannot keep a stretched picture: " + texture->getName() + " (" + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    stretched_.emplace(key, Stretched{t, bytes, frame_});
    stretchedBytes_ += bytes;
    return t;
}

SDL_Texture* SdlBackend::readableStretch(const PicturePixels& from, const SDL_Rect& src, const StretchKey& key) {
    // SDL's own stretch, straight into a copy the backend can read: SDL stretches a scaled
    // picture so before it blends it in. It mirrors one by stretching it into ARGB8888 pixels
    // and turning those over; blended from there, so is the kept copy.
    if (from.format != SDL_PIXELFORMAT_ABGR8888) return nullptr;
    const Uint32 format = key.mirrored ? static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888) : from.format;
    SDL_Texture* t = readableTexture(format, key.w, key.h);
    if (!t) return nullptr;
    PicturePixels& px = pixelsOf_[t];
    void* pixels = const_cast<void*>(px.pixels);
    const int pitch = px.pitch;
    if (!sdlStretch(from, src, pixels, key.w, key.h, pitch)) {
        pixelsOf_.erase(t);
        SDL_DestroyTexture(t);
        return nullptr;
    }
    if (key.mirrored)
        for (int y = 0; y < key.h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * static_cast<size_t>(pitch));
            std::reverse(row, row + key.w);
            // Red and blue change places: ABGR8888 to ARGB8888.
            for (int x = 0; x < key.w; ++x)
                row[x] = (row[x] & 0xff00ff00u) | ((row[x] & 0xffu) << 16) | ((row[x] >> 16) & 0xffu);
        }
    return t;
}

} // namespace engine
