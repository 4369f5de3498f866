#include "engine/render/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
};

namespace {

// The OpenGL driver's name for the renderer's context ("llvmpipe (LLVM 15.0.6, 256 bits)"),
// empty when the renderer is not OpenGL. Its context is current once it is made.
std::string glDriverName(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || SDL_strncasecmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : "";
}

// OpenGL drawn by the CPU (Mesa's llvmpipe, softpipe or swrast) costs one and a half to two
// times what SDL's own software renderer costs for the same picture.
bool drawnByCpu(const std::string& glDriver) {
    std::string lower = glDriver;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

// Without a GPU's device node no OpenGL here can be anything but a CPU rasteriser: the
// software renderer is chosen without starting OpenGL at all (about 45 ms and tens of MB).
bool noGpuDevice() {
    if (const char* sw = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); sw && *sw && SDL_strcmp(sw, "0") != 0) return true;
    for (const char* node : {"/dev/dri", "/dev/nvidiactl"})
        if (access(node, F_OK) == 0) return false;
    return true;
}

// A window's frames free blocks of megabytes (SDL's stretch of a scaled picture for one
// frame, a kept copy replaced); glibc keeps their pages, and those of every hole they leave
// between live blocks, as the process's own. A second's frames apart they are handed back
// to the system: at 1080p a few megabytes of a window's resident size that held nothing.
// Pages reused later come back at a fault each, a few hundred a second at most.
constexpr unsigned kFramesBetweenTrims = 60;

void givePagesBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

std::unique_ptr<SdlBackend> SdlBackend::createForWindow(SDL_Window* window, int logicalWidth, int logicalHeight) {
    if (!window || logicalWidth <= 0 || logicalHeight <= 0) return nullptr;
    // SDL's software renderer draws into the window's surface, which SDL would otherwise copy
    // to the screen through OpenGL: a software window would still start OpenGL and run it every
    // frame (on a machine without a GPU, a CPU rasteriser). Its picture goes to the window by
    // the window system's own means instead. An SDL_FRAMEBUFFER_ACCELERATION set in the
    // environment still decides.
    auto plainSurface = [] { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); };
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool driverAsked = asked && *asked;
    if (driverAsked && SDL_strcasecmp(asked, "software") == 0) plainSurface();
    std::string why;
    SDL_Renderer* r = nullptr;
    if (!driverAsked && noGpuDevice()) {
        why = "no GPU here, so OpenGL would be drawn by the CPU";
    } else {
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // An explicit SDL_RENDER_DRIVER is kept, whatever draws it.
        if (const std::string gl = r ? glDriverName(r) : ""; !driverAsked && drawnByCpu(gl)) {
            why = "OpenGL here is " + gl + ", drawn by the CPU";
            SDL_DestroyRenderer(r);
            r = nullptr;
        } else if (!r) {
            why = std::string("no accelerated renderer: ") + SDL_GetError();
        } else if (driverAsked) {
            why = std::string("as SDL_RENDER_DRIVER=") + asked + " asks";
        }
    }
    if (!r) {
        plainSurface();
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        log(std::string("no renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    // A resized window scales the picture with black bars (fitToOutput, each frame); game
    // coordinates stay.
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->renderer_ = r;
    b->window_ = window;
    SDL_RendererInfo info;
    const bool infoKnown = SDL_GetRendererInfo(r, &info) == 0;
    b->softwareWindow_ = infoKnown && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The window's surface keeps its pixels from frame to frame: only what changed is drawn.
    b->redrawChangedOnly_ = b->softwareWindow_;
    b->width_ = logicalWidth;
    b->height_ = logicalHeight;
    b->description_ = b->softwareWindow_ ? "SDL's software renderer" : std::string(infoKnown ? info.name : "?") + " renderer";
    if (const std::string gl = b->softwareWindow_ ? "" : glDriverName(r); !gl.empty()) b->description_ += " on " + gl;
    if (!why.empty()) b->description_ += " (" + why + ")";
    return b;
}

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
    auto* h = new TextureHandle{this, t};
    handles_.insert(h);
    texture->setBackendHandle(this, h, &SdlBackend::destroyHandle);
    // A window's renderer keeps its own copy: two copies of every picture would be a third
    // of the window's memory at 1080p.
    if (window_) texture->releasePixels();
    return t;
}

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
    if (redrawChangedOnly_ && copyUpright) {
        drewWhole_ = !diff_.compare(list, bg, width_, height_, damage_);
        if (drewWhole_) damage_.clear();
        else if (damage_.empty()) return; // the same picture as the last frame's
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

void SdlBackend::present() {
    if (!window_) return;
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
