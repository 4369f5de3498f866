#include "engine/render/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <sys/stat.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/render/SoftBlend.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

namespace engine {

// A texture's upload for this backend. The renderer frees its textures when it goes, so a
// picture that outlives the backend must not free its upload a second time.
struct SdlBackend::TextureHandle {
    SdlBackend* owner;
    SDL_Texture* texture;
    // Where a large picture is clear, plain or opaque (setSplitLargePictures); null otherwise.
    std::unique_ptr<PictureCells> cells;
};

namespace {

// A window's frames free blocks of megabytes (SDL's stretch of a scaled picture for one
// frame, a kept copy replaced); glibc keeps their pages, and those of every hole they leave
// between live blocks, as the process's own. A second's frames apart they are handed back
// to the system: at 1080p a few megabytes of a window's resident size that held nothing.
// Pages reused later come back at a fault each, a few hundred a second at most.
constexpr unsigned kFramesBetweenTrims = 60;

// Pictures and drawings from this many pixels up are worth cutting into pieces: a piece costs
// a GPU a few vertices, a picture up to four draws more.
constexpr int kSplitPictureArea = 256 * 256;

void givePagesBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace


std::unique_ptr<SdlBackend> SdlBackend::createSoftware(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->renderer_ = r;
    b->surface_ = s;
    b->width_ = width;
    b->height_ = height;
    return b;
}

SdlBackend::~SdlBackend() {
    for (TextureHandle* h : handles_) {
        h->owner = nullptr;
        h->texture = nullptr; // freed with the renderer below
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SdlBackend::destroyHandle(void* p) {
    auto* h = static_cast<TextureHandle*>(p);
    if (h->owner) {
        h->owner->pixelsOf_.erase(h->texture);
        if (h->texture) SDL_DestroyTexture(h->texture);
        h->owner->handles_.erase(h);
    }
    delete h;
}

SDL_Texture* SdlBackend::textureFor(Texture* texture) {
    if (!texture) return nullptr;
    if (auto* h = static_cast<TextureHandle*>(texture->backendHandle(this)); h && h->owner == this) return h->texture;
    // A window keeps only the renderer's copy, so a packed picture goes there without being
    // unpacked whole first; an offscreen surface keeps the pixels for its stencils. A software
    // window keeps its pictures where the backend can read them (readableTexture).
    SDL_Texture* t = nullptr;
    if (window_ && texture->isPacked()) {
        t = uploadPacked(texture);
    } else if (texture->getSurface()) {
        if (softwareWindow_) t = readableCopyOf(texture->getSurface());
        if (!t) t = SDL_CreateTextureFromSurface(renderer_, texture->getSurface());
    } else {
        return nullptr;
    }
    if (!t) {
        logOnce("cannot upload picture: " + texture->getName() + " (" + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    auto* h = new TextureHandle{this, t, nullptr};
    if (splitPictures_ && texture->getPixelsWide() * texture->getPixelsHigh() >= kSplitPictureArea) {
        PictureCells cells = PictureCells::of(*texture);
        if (cells.worthSplitting()) h->cells = std::make_unique<PictureCells>(std::move(cells));
    }
    handles_.insert(h);
    texture->setBackendHandle(this, h, &SdlBackend::destroyHandle);
    // A window's renderer keeps its own copy: two copies of every picture would be a third
    // of the window's memory at 1080p.
    if (window_) texture->releasePixels();
    return t;
}


SDL_Texture* SdlBackend::uploadPacked(const Texture* texture) {
    const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    // What SDL_CreateTextureFromSurface makes of an RGBA32 surface, filled a band of rows at
    // a time; in a software window, straight into a streaming texture the backend reads too.
    if (softwareWindow_) {
        if (SDL_Texture* t = readableTexture(SDL_PIXELFORMAT_RGBA32, w, h)) {
            const PicturePixels& px = pixelsOf_[t];
            texture->copyRows(0, h, const_cast<void*>(px.pixels), px.pitch);
            return t;
        }
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    constexpr int kBand = 64;
    std::vector<uint32_t> band(static_cast<size_t>(w) * std::min(h, kBand));
    for (int y = 0; y < h; y += kBand) {
        const int rows = std::min(kBand, h - y);
        texture->copyRows(y, rows, band.data(), w * 4);
        const SDL_Rect r{0, y, w, rows};
        if (SDL_UpdateTexture(t, &r, band.data(), w * 4) != 0) {
            SDL_DestroyTexture(t);
            return nullptr;
        }
    }
    return t;
}

void SdlBackend::applyClip() {
    if (clips_.empty() || !clips_.back().active) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const ClipLevel& c = clips_.back();
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlBackend::pushClip(const DrawCommand& cmd, const Renderer& list) {
    const ClipLevel parent = clips_.empty() ? ClipLevel{0, 0, width_, height_, false, false} : clips_.back();
    // Only the software surface can mask by the stencil's alpha: its pixels are at hand.
    const bool mask = surface_ && cmd.stencilQuadCount > 0;
    if (cmd.inverted && !mask) {
        // Without a mask there is no "outside the stencil" to cut to: the children are
        // drawn with only the clips around them.
        ClipLevel c = parent;
        c.masked = false;
        clips_.push_back(c);
        return;
    }
    ClipLevel c = parent;
    c.masked = false;
    if (!cmd.inverted) {
        const Rect& w = cmd.clipRect;
        // World points to pixels, y flipped; the clip keeps whole pixels the rectangle covers.
        int x0 = static_cast<int>(std::floor(w.getMinX()));
        int x1 = static_cast<int>(std::ceil(w.getMaxX()));
        int y0 = static_cast<int>(std::floor(static_cast<float>(height_) - w.getMaxY()));
        int y1 = static_cast<int>(std::ceil(static_cast<float>(height_) - w.getMinY()));
        if (parent.active) {
            x0 = std::max(x0, parent.x);
            y0 = std::max(y0, parent.y);
            x1 = std::min(x1, parent.x + parent.w);
            y1 = std::min(y1, parent.y + parent.h);
        }
        c = ClipLevel{x0, y0, x1 - x0, y1 - y0, true, false};
        // SDL turns clipping off for an empty rectangle, so an empty clip skips drawing instead.
        if (c.w <= 0 || c.h <= 0 || parent.empty) c = ClipLevel{0, 0, 0, 0, true, true};
    }
    if (mask && !c.empty) {
        c.x = std::clamp(c.x, 0, width_);
        c.y = std::clamp(c.y, 0, height_);
        c.w = std::clamp(c.w, 0, width_ - c.x);
        c.h = std::clamp(c.h, 0, height_ - c.y);
        c.masked = c.w > 0 && c.h > 0;
    }
    if (c.masked) {
        c.inverted = cmd.inverted;
        c.threshold = cmd.alphaThreshold;
        c.firstMask = masks_.size();
        const std::vector<Quad>& sq = list.stencilQuads();
        const std::vector<Texture*>& st = list.stencilTextures();
        for (uint32_t i = cmd.stencilFirstQuad; i < cmd.stencilFirstQuad + cmd.stencilQuadCount && i < sq.size(); ++i) {
            const Quad& q = sq[i];
            const float e1x = q.v[1].x - q.v[0].x, e1y = q.v[1].y - q.v[0].y;
            const float e2x = q.v[3].x - q.v[0].x, e2y = q.v[3].y - q.v[0].y;
            const float det = e1x * e2y - e2x * e1y;
            if (std::fabs(det) < 1e-6f) continue; // a stencil quad with no area covers nothing
            masks_.push_back(MaskQuad{q.v[0].x, q.v[0].y, e2y / det, -e2x / det, -e1y / det, e1x / det, q.v[0].u,
                                      q.v[0].v, q.v[1].u - q.v[0].u, q.v[1].v - q.v[0].v, q.v[3].u - q.v[0].u,
                                      q.v[3].v - q.v[0].v, i < st.size() ? st[i] : nullptr});
        }
        c.maskCount = masks_.size() - c.firstMask;
        SDL_RenderFlush(renderer_);
        const size_t depth = clips_.size();
        if (saved_.size() <= depth) saved_.resize(depth + 1);
        std::vector<uint8_t>& buf = saved_[depth];
        buf.resize(static_cast<size_t>(c.w) * c.h * 4);
        const auto* px = static_cast<const uint8_t*>(surface_->pixels);
        for (int y = 0; y < c.h; ++y)
            std::memcpy(&buf[static_cast<size_t>(y) * c.w * 4],
                        px + static_cast<size_t>(c.y + y) * surface_->pitch + static_cast<size_t>(c.x) * 4,
                        static_cast<size_t>(c.w) * 4);
    }
    clips_.push_back(c);
    applyClip();
}

bool SdlBackend::stencilCovers(const ClipLevel& c, float x, float y) const {
    for (size_t i = c.firstMask; i < c.firstMask + c.maskCount; ++i) {
        const MaskQuad& m = masks_[i];
        const float dx = x - m.ox, dy = y - m.oy;
        const float s = m.inv00 * dx + m.inv01 * dy;
        const float t = m.inv10 * dx + m.inv11 * dy;
        if (s < 0 || s > 1 || t < 0 || t > 1) continue;
        // A threshold of 1 or more tests no alpha: the stencil's whole shape counts.
        if (c.threshold >= 1 || !m.texture) return true;
        const float u = m.u0 + s * m.du1 + t * m.du2;
        const float v = m.v0 + s * m.dv1 + t * m.dv2;
        const int tx = std::clamp(static_cast<int>(u * static_cast<float>(m.texture->getPixelsWide())), 0,
                                  m.texture->getPixelsWide() - 1);
        const int ty = std::clamp(static_cast<int>(v * static_cast<float>(m.texture->getPixelsHigh())), 0,
                                  m.texture->getPixelsHigh() - 1);
        if (static_cast<float>(m.texture->alphaAt(tx, ty)) > c.threshold * 255.0f) return true;
    }
    return false;
}

void SdlBackend::popClip() {
    if (clips_.size() <= rootClips_) return;
    const ClipLevel c = clips_.back();
    if (c.masked) {
        SDL_RenderFlush(renderer_);
        const std::vector<uint8_t>& buf = saved_[clips_.size() - 1];
        auto* px = static_cast<uint8_t*>(surface_->pixels);
        const float h = static_cast<float>(height_);
        for (int y = 0; y < c.h; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(px + static_cast<size_t>(c.y + y) * surface_->pitch) + c.x;
            const uint32_t* old = reinterpret_cast<const uint32_t*>(&buf[static_cast<size_t>(y) * c.w * 4]);
            const float wy = h - (static_cast<float>(c.y + y) + 0.5f); // pixel centre in world points
            for (int x = 0; x < c.w; ++x) {
                if (row[x] == old[x]) continue; // nothing drew here: nothing to put back
                const bool inside = stencilCovers(c, static_cast<float>(c.x + x) + 0.5f, wy);
                if (inside == c.inverted) row[x] = old[x];
            }
        }
        masks_.resize(c.firstMask);
    }
    clips_.pop_back();
    applyClip();
}

namespace {

// SDL's software renderer takes two triangles that share the diagonal from the top-left to
// the bottom-right corner of an upright rectangle for one rectangle copy, read from the
// top-left vertex's texture coordinates to the bottom-right's. A copy cannot turn the
// picture, so a quad whose texture runs across the screen's axes (turned by a quarter, or
// mirrored and turned) must share the other diagonal, which keeps it on SDL's triangles.
// On the offscreen surface, one whose texture runs along the axes shares this diagonal on
// purpose: the copy is faster and filtered, keeps the picture's last texel row and column,
// which SDL's triangles drop, and does not overflow as SDL's triangle filler does on a quad
// about the screen's size.
bool copyableRectangle(const SDL_Vertex* v, const Texture* texture, BlendMode blend, bool firstEdgeLevel) {
    // The copy of an untextured quad fills with plain blending, whatever the batch asked.
    if (!texture) return blend != BlendMode::Additive;
    const SDL_FPoint &t0 = v[0].tex_coord, &t1 = v[1].tex_coord, &t2 = v[2].tex_coord, &t3 = v[3].tex_coord;
    // v must stay put along the quad's level edges and u down its upright ones.
    const bool alongAxes = firstEdgeLevel ? t0.y == t1.y && t2.y == t3.y && t0.x == t3.x && t1.x == t2.x
                                          : t0.x == t1.x && t2.x == t3.x && t0.y == t3.y && t1.y == t2.y;
    // The copy reads whole texels; a span of less than one would read none.
    const float du = std::fabs(t2.x - t0.x) * static_cast<float>(texture->getPixelsWide());
    const float dv = std::fabs(t2.y - t0.y) * static_cast<float>(texture->getPixelsHigh());
    return alongAxes && du >= 1 && dv >= 1;
}

// Whether the quad's two triangles share its diagonal 0-2 rather than 1-3. scaledCopy, when
// given, says whether SDL copies it as a rectangle of another size than its picture's: such
// a copy cut by a clip is scaled from a rounded part of the picture, so its pixels differ
// from the whole copy's.
bool sharesFirstDiagonal(SDL_Vertex* v, const Texture* texture, BlendMode blend, bool copyUpright,
                         char* scaledCopy = nullptr) {
    const SDL_FPoint &p0 = v[0].position, &p1 = v[1].position, &p2 = v[2].position, &p3 = v[3].position;
    const bool firstEdgeLevel = p0.y == p1.y && p2.y == p3.y && p0.x == p3.x && p1.x == p2.x;
    const bool firstEdgeUpright = p0.x == p1.x && p2.x == p3.x && p0.y == p3.y && p1.y == p2.y;
    if (!firstEdgeLevel && !firstEdgeUpright) return true; // SDL sees no rectangle either way
    const bool copy = copyUpright && copyableRectangle(v, texture, blend, firstEdgeLevel);
    if (copy) {
        // The copy cuts its corner and its size to whole pixels, the triangles each corner:
        // cutting the corners here (a point is a pixel) lets both cover the same pixels, so
        // neighbours still meet.
        for (int k = 0; k < 4; ++k) {
            v[k].position.x = std::trunc(v[k].position.x);
            v[k].position.y = std::trunc(v[k].position.y);
        }
    }
    if (scaledCopy) {
        // Untextured, the copy is a fill, which a clip cuts exactly.
        const float du = texture ? std::fabs(v[2].tex_coord.x - v[0].tex_coord.x) * static_cast<float>(texture->getPixelsWide()) : 0;
        const float dv = texture ? std::fabs(v[2].tex_coord.y - v[0].tex_coord.y) * static_cast<float>(texture->getPixelsHigh()) : 0;
        const float w = std::fabs(v[2].position.x - v[0].position.x), h = std::fabs(v[2].position.y - v[0].position.y);
        *scaledCopy = copy && texture && (std::fabs(du - w) > 0.01f || std::fabs(dv - h) > 0.01f);
    }
    // In screen pixels (y down) 0-2 is the top-left to bottom-right diagonal when both grow.
    const bool firstIsMain = (v[2].position.x - v[0].position.x) * (v[2].position.y - v[0].position.y) > 0;
    return copy == firstIsMain;
}

} // namespace

void SdlBackend::splitQuads(SDL_Vertex* v, int* idx, uint32_t count, const Texture* texture, BlendMode blend,
                            bool copyUpright, char* scaledCopies) {
    static constexpr int kAlongFirst[6] = {0, 1, 2, 0, 2, 3}, kAlongSecond[6] = {0, 1, 3, 1, 2, 3};
    for (uint32_t i = 0; i < count; ++i, v += 4, idx += 6) {
        char* scaled = scaledCopies ? scaledCopies + i : nullptr;
        const int* k = sharesFirstDiagonal(v, texture, blend, copyUpright, scaled) ? kAlongFirst : kAlongSecond;
        for (int j = 0; j < 6; ++j) idx[j] = static_cast<int>(i * 4) + k[j];
    }
}

Letterbox SdlBackend::currentFit() const {
    int w = width_, h = height_;
    if (window_ && (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0)) {
        w = width_;
        h = height_;
    }
    return Letterbox::fit(width_, height_, w, h);
}

void SdlBackend::fitToOutput() {
    // The viewport is set in output pixels before the scale, which SDL applies to everything
    // drawn after it, clip rectangles included.
    SDL_RenderSetScale(renderer_, 1, 1);
    if (!window_) {
        SDL_RenderSetViewport(renderer_, nullptr);
        return;
    }
    const Letterbox fit = currentFit();
    const SDL_Rect picture{static_cast<int>(fit.left), static_cast<int>(fit.top), static_cast<int>(fit.width),
                           static_cast<int>(fit.height)};
    SDL_RenderSetViewport(renderer_, &picture);
    SDL_RenderSetScale(renderer_, fit.scaleX(), fit.scaleY());
}

void SdlBackend::draw(const Renderer& list, Color3B clear) {
    if (window_ && ++drawsSinceTrim_ >= kFramesBetweenTrims) {
        drawsSinceTrim_ = 0;
        givePagesBack();
    }
    geometryCalls_ = 0;
    splitPicturesDrawn_ = 0;
    ownFillsDrawn_ = 0;
    ownCopiesDrawn_ = 0;
    clips_.clear();
    masks_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    fitToOutput();
    // The list may have turned its bottom full-screen quad into the colour to clear to.
    const Color3B bg = list.hasClearColor() ? list.clearColor() : clear;
    // A window of the game's own size shows the picture one to one, without bars.
    int outW = 0, outH = 0;
    const bool oneToOne = window_ && SDL_GetRendererOutputSize(renderer_, &outW, &outH) == 0 && outW == width_ &&
                          outH == height_;
    // A window's renderer may scale points to pixels, which the corner cutting cannot follow;
    // there upright quads stay on triangles, like every other quad. SDL's own software
    // renderer in a window shown one to one draws them as the offscreen surface does.
    const bool copyUpright = surface_ != nullptr || (softwareWindow_ && oneToOne);
    // Only the software rasteriser's pixels are known to stay as they were between frames.
    drewWhole_ = true;
    damage_.clear();
    skipped_ = false;
    if (redrawChangedOnly_ && copyUpright) {
        drewWhole_ = !diff_.compare(list, bg, width_, height_, damage_);
        if (drewWhole_) damage_.clear();
        else if (damage_.empty()) return; // the same picture as the last frame's
    } else if (skipUnchanged_) {
        // Drawn whole or not at all; a window resized since shows nothing of the last frame.
        const bool sameOutput = outW == lastOutW_ && outH == lastOutH_;
        lastOutW_ = outW;
        lastOutH_ = outH;
        const bool same = diff_.compare(list, bg, width_, height_, damage_) && damage_.empty() && sameOutput;
        damage_.clear();
        if (same) {
            skipped_ = true;
            return;
        }
    } else {
        diff_.forget();
    }
    const std::vector<Quad>& quads = list.quads();
    const float h = static_cast<float>(height_);
    vertices_.resize(quads.size() * 4);
    SDL_Vertex* out = vertices_.data();
    for (const Quad& q : quads) {
        for (const Vertex& v : q.v) {
            out->position.x = v.x;
            out->position.y = h - v.y;
            out->color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
            // SDL refuses a whole batch when one texture coordinate leaves 0..1, and a
            // picture's edge computed through points can land a rounding step past 1.
            out->tex_coord.x = std::clamp(v.u, 0.0f, 1.0f);
            out->tex_coord.y = std::clamp(v.v, 0.0f, 1.0f);
            ++out;
        }
    }
    if (indices_.size() < quads.size() * 6) indices_.resize(quads.size() * 6);
    scaledCopies_.assign(quads.size(), 0);
    for (const DrawCommand& c : list.commands())
        if (c.kind == DrawCommand::Kind::Quads && c.quadCount > 0)
            splitQuads(vertices_.data() + static_cast<size_t>(c.firstQuad) * 4,
                       indices_.data() + static_cast<size_t>(c.firstQuad) * 6, c.quadCount, c.texture, c.blend,
                       copyUpright, scaledCopies_.data() + c.firstQuad);
    useStretchedCopies(list);
    findOwnFills(list, copyUpright);
    if (!drewWhole_) {
        // A scaled copy is redrawn whole wherever it is redrawn at all: the areas grow to
        // hold every one they cut, until none is cut.
        const std::vector<PixelRect>& bounds = diff_.bounds();
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t k = 0; k < quads.size(); ++k) {
                if (!scaledCopies_[k] || stretchedFor_[k]) continue;
                const PixelRect& b = bounds[k];
                for (PixelRect& r : damage_)
                    if (r.intersects(b) && !r.contains(b)) {
                        r = r.united(b);
                        grew = true;
                    }
            }
            if (grew) FrameDiff::simplify(damage_);
        }
        if (FrameDiff::mostOfScreen(damage_, width_, height_)) {
            drewWhole_ = true;
            damage_.clear();
        }
    }
    if (!drewWhole_) {
        // Each changed area is cleared by itself, below.
    } else if (window_ && !oneToOne) {
        // Black bars around the picture, the clear colour inside it.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer_, nullptr);
    } else {
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(renderer_);
    }

    if (drewWhole_) {
        drawPass(list, nullptr);
    } else {
        for (const PixelRect& r : damage_) {
            // Each area starts from the clear colour, as the whole frame does.
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
            const SDL_Rect area{r.x, r.y, r.w, r.h};
            SDL_RenderFillRect(renderer_, &area);
            drawPass(list, &r);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (surface_) SDL_RenderFlush(renderer_);
    // The pixels scaled copies are stretched into are kept for the next frame at the size this
    // one needed (none, without a scaled copy): a large picture scaled once is not held.
    if (scratchNeed_ * 2 < scratch_.size()) std::vector<uint32_t>(scratchNeed_).swap(scratch_);
    scratchNeed_ = 0;
}

void SdlBackend::drawPass(const Renderer& list, const PixelRect* area) {
    clips_.clear();
    masks_.clear();
    rootClips_ = 0;
    if (area) {
        clips_.push_back(ClipLevel{area->x, area->y, area->w, area->h, true, false});
        rootClips_ = 1;
    }
    applyClip();
    const std::vector<PixelRect>& bounds = diff_.bounds();
    for (const DrawCommand& c : list.commands()) {
        switch (c.kind) {
        case DrawCommand::Kind::PushClip: pushClip(c, list); break;
        case DrawCommand::Kind::PopClip: popClip(); break;
        case DrawCommand::Kind::Quads: {
            if (c.quadCount == 0 || (!clips_.empty() && clips_.back().empty)) break;
            const int* idx = indices_.data() + static_cast<size_t>(c.firstQuad) * 6;
            const SDL_BlendMode mode = c.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
            SDL_Texture* picture = textureFor(c.texture);
            SDL_Vertex* first = vertices_.data() + static_cast<size_t>(c.firstQuad) * 4;
            if (splitPictures_ && !area && picture && c.quadCount == 1 && !stretchedFor_[c.firstQuad] &&
                !fills_[c.firstQuad] && drawSplit(c, picture, first))
                break;
            // Runs of quads drawn from one picture (the batch's, or a stretched copy of it), or
            // blended by the backend itself; in an area, only the quads that reach into it (the
            // rest would be clipped away).
            const char* own = fills_.data() + c.firstQuad;
            for (uint32_t k = 0; k < c.quadCount;) {
                SDL_Texture* t = stretchedFor_[c.firstQuad + k] ? stretchedFor_[c.firstQuad + k] : picture;
                const char fill = own[k];
                uint32_t end = k;
                for (; end < c.quadCount; ++end) {
                    SDL_Texture* s = stretchedFor_[c.firstQuad + end];
                    if ((s ? s : picture) != t || own[end] != fill) break;
                }
                if (fill) {
                    drawOwnFills(c, t, k, end, area);
                    k = end;
                    continue;
                }
                // SDL looks over every vertex it is given: only the run's, indices from its first.
                passIndices_.clear();
                const int base = static_cast<int>(k * 4);
                for (uint32_t q = k; q < end; ++q)
                    if (!area || bounds[c.firstQuad + q].intersects(*area))
                        for (int j = 0; j < 6; ++j) passIndices_.push_back(idx[q * 6 + j] - base);
                const int vertexCount = static_cast<int>((end - k) * 4);
                k = end;
                if (passIndices_.empty()) continue;
                if (t) SDL_SetTextureBlendMode(t, mode);
                else SDL_SetRenderDrawBlendMode(renderer_, mode);
                if (SDL_RenderGeometry(renderer_, t, first + base, vertexCount, passIndices_.data(),
                                       static_cast<int>(passIndices_.size())) != 0)
                    logOnce(std::string("cannot draw a batch") + (c.texture ? " of " + c.texture->getName() : "") +
                            ": " + SDL_GetError());
                ++geometryCalls_;
            }
            break;
        }
        }
    }
}


bool SdlBackend::drawSplit(const DrawCommand& c, SDL_Texture* picture, const SDL_Vertex* v) {
    auto* handle = static_cast<TextureHandle*>(c.texture->backendHandle(this));
    if (!handle || !handle->cells) return false;
    const PictureCells& cells = *handle->cells;
    // Upright: bottom-left, bottom-right, top-right, top-left share their edges' coordinates,
    // on the screen and in the picture, and one colour.
    const SDL_Vertex &bl = v[0], &br = v[1], &tr = v[2], &tl = v[3];
    if (bl.position.y != br.position.y || tl.position.y != tr.position.y || bl.position.x != tl.position.x ||
        br.position.x != tr.position.x || bl.tex_coord.y != br.tex_coord.y || tl.tex_coord.y != tr.tex_coord.y ||
        bl.tex_coord.x != tl.tex_coord.x || br.tex_coord.x != tr.tex_coord.x)
        return false;
    const auto sameColour = [](const SDL_Color& a, const SDL_Color& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    if (!sameColour(bl.color, br.color) || !sameColour(bl.color, tr.color) || !sameColour(bl.color, tl.color))
        return false;
    if (std::fabs((br.position.x - bl.position.x) * (tl.position.y - bl.position.y)) < kSplitPictureArea) return false;
    const float pw = static_cast<float>(cells.width()), ph = static_cast<float>(cells.height());
    float xa = bl.position.x, xb = br.position.x, ua = bl.tex_coord.x * pw, ub = br.tex_coord.x * pw;
    float ya = bl.position.y, yb = tl.position.y, va = bl.tex_coord.y * ph, vb = tl.tex_coord.y * ph;
    if (ua > ub) {
        std::swap(ua, ub);
        std::swap(xa, xb);
    }
    if (va > vb) {
        std::swap(va, vb);
        std::swap(ya, yb);
    }
    pieces_.clear();
    cells.split(xa, ya, xb, yb, ua, va, ub, vb, pieces_);

    // Four ways of drawing a piece: sampled and blended as the picture is; sampled but not
    // blended (opaque over the whole piece); one colour, blended; one colour, not blended.
    // Pieces never overlap, so the order of the four does not show.
    enum { kSampled, kSampledOpaque, kColour, kColourOpaque };
    const SDL_BlendMode mode = c.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    const SDL_Color tint = bl.color;
    const bool canUnblend = mode == SDL_BLENDMODE_BLEND && tint.a == 255;
    for (int k = 0; k < 4; ++k) {
        pieceVertices_[k].clear();
        pieceIndices_[k].clear();
    }
    for (const PictureCells::Piece& p : pieces_) {
        int way = kSampled;
        SDL_Color colour = tint;
        if (p.kind == PictureCells::Kind::Plain && mode == SDL_BLENDMODE_BLEND) {
            // A colour times the tint is what the GPU would sample and multiply: exactly for
            // white, and where nothing is blended (the result rounds as the GPU rounds it).
            // Added pictures keep being sampled: SDL's software renderer adds a plain colour
            // as if it were blended.
            uint8_t px[4];
            std::memcpy(px, &p.colour, 4); // RGBA32: red, green, blue, alpha in memory
            if (px[0] == 255 && px[1] == 255 && px[2] == 255 && px[3] == 255) {
                way = canUnblend ? kColourOpaque : kColour;
            } else if (px[3] == 255 && canUnblend) {
                way = kColourOpaque;
                const auto times = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
                colour = SDL_Color{times(px[0], tint.r), times(px[1], tint.g), times(px[2], tint.b), 255};
            }
        } else if (p.kind == PictureCells::Kind::Opaque && canUnblend) {
            way = kSampledOpaque; // nothing under it shows
        }
        std::vector<SDL_Vertex>& out = pieceVertices_[way];
        const int base = static_cast<int>(out.size());
        const float u0 = p.u0 / pw, u1 = p.u1 / pw, v0 = p.v0 / ph, v1 = p.v1 / ph;
        out.push_back(SDL_Vertex{{p.x0, p.y0}, colour, {u0, v0}});
        out.push_back(SDL_Vertex{{p.x1, p.y0}, colour, {u1, v0}});
        out.push_back(SDL_Vertex{{p.x1, p.y1}, colour, {u1, v1}});
        out.push_back(SDL_Vertex{{p.x0, p.y1}, colour, {u0, v1}});
        for (int j : {0, 1, 2, 0, 2, 3}) pieceIndices_[way].push_back(base + j);
    }
    for (int k = 0; k < 4; ++k) {
        if (pieceIndices_[k].empty()) continue;
        const bool sampled = k == kSampled || k == kSampledOpaque;
        const SDL_BlendMode m = (k == kSampledOpaque || k == kColourOpaque) ? SDL_BLENDMODE_NONE : mode;
        if (sampled) SDL_SetTextureBlendMode(picture, m);
        else SDL_SetRenderDrawBlendMode(renderer_, m);
        if (SDL_RenderGeometry(renderer_, sampled ? picture : nullptr, pieceVertices_[k].data(),
                               static_cast<int>(pieceVertices_[k].size()), pieceIndices_[k].data(),
                               static_cast<int>(pieceIndices_[k].size())) != 0)
            logOnce("cannot draw the pieces of " + c.texture->getName() + ": " + SDL_GetError());
        ++geometryCalls_;
    }
    ++splitPicturesDrawn_;
    return true;
}

void SdlBackend::present() {
    if (!window_ || skipped_) return;
    if (softwareWindow_ && !drewWhole_) {
        // Nothing changed: the window keeps the picture it has.
        if (damage_.empty()) return;
        SDL_RenderFlush(renderer_);
        presentRects_.clear();
        for (const PixelRect& r : damage_) presentRects_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        SDL_UpdateWindowSurfaceRects(window_, presentRects_.data(), static_cast<int>(presentRects_.size()));
        return;
    }
    SDL_RenderPresent(renderer_);
}

void SdlBackend::setRedrawChangedOnly(bool on) {
    redrawChangedOnly_ = on;
    diff_.forget();
}

bool SdlBackend::readPixels(int& width, int& height, std::vector<uint8_t>& rgba) {
    if (surface_) {
        width = surface_->w;
        height = surface_->h;
        rgba.resize(static_cast<size_t>(width) * height * 4);
        const auto* src = static_cast<const uint8_t*>(surface_->pixels);
        for (int y = 0; y < height; ++y)
            std::memcpy(&rgba[static_cast<size_t>(y) * width * 4], src + static_cast<size_t>(y) * surface_->pitch,
                        static_cast<size_t>(width) * 4);
        return true;
    }
    if (!renderer_) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    // Read the whole output, bars included: SDL reads the viewport otherwise.
    SDL_RenderSetScale(renderer_, 1, 1);
    SDL_RenderSetViewport(renderer_, nullptr);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4);
    fitToOutput();
    if (rc != 0) return false;
    width = w;
    height = h;
    return true;
}

namespace {
// SDL_image writes the PNG into memory: a file that fails part-way would leave a broken
// picture, and libpng would print its own line about it.
bool encodePng(SDL_Surface* surface, std::string& png) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &png;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ops->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* ops) -> int {
        SDL_FreeRW(ops);
        return 0;
    };
    return IMG_SavePNG_RW(surface, rw, 1) == 0 && !png.empty();
}
} // namespace

bool SdlBackend::savePng(const std::string& path, std::string* error) {
    std::string png;
    bool encoded = false;
    if (surface_ && canvasW_ > 0 && canvasH_ > 0) {
        if (SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, canvasW_, canvasH_, 32, SDL_PIXELFORMAT_RGBA32)) {
            SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 0, 0, 0, 255));
            SDL_BlendMode mode = SDL_BLENDMODE_NONE;
            SDL_GetSurfaceBlendMode(surface_, &mode);
            SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
            SDL_Rect at{canvasLeft_, canvasTop_, surface_->w, surface_->h};
            encoded = SDL_BlitSurface(surface_, nullptr, canvas, &at) == 0 && encodePng(canvas, png);
            SDL_SetSurfaceBlendMode(surface_, mode);
            SDL_FreeSurface(canvas);
        }
    } else if (surface_) {
        encoded = encodePng(surface_, png);
    } else {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        if (readPixels(w, h, px)) {
            if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
                encoded = encodePng(s, png);
                SDL_FreeSurface(s);
            }
        }
    }
    if (!encoded) {
        if (error) *error = std::string("cannot make the picture: ") + SDL_GetError();
        return false;
    }
    // A picture is the player's to share: the usual permissions, as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::string why;
    if (!writeFileAtomically(path, png, &why, 0666 & ~mask)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

} // namespace engine
