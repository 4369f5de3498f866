#pragma once
// Draws the draw list through an SDL_Renderer: the window's accelerated renderer (OpenGL on a
// desktop, WebGL in a browser), SDL's software renderer in a window, or SDL's software
// renderer on a surface for headless runs. Each batch is one SDL_RenderGeometry call. World
// points map to pixels one to one, y flipped. What every way of drawing shares is in
// SdlBackend.cpp; choosing a window's renderer is in SdlBackendWindow.cpp; what only SDL's
// software renderer needs (the backend's own blending, kept stretched copies) is in
// SdlBackendSoftware.cpp.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/FrameDiff.h"
#include "engine/render/Letterbox.h"
#include "engine/render/PictureCells.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftBlend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Rect;

namespace engine {

class SdlBackend : public RenderBackend {
public:
    // How a window's renderer is chosen.
    enum class WindowRenderer {
        // A desktop: the GPU's renderer, but SDL's software renderer where the GPU would be
        // the CPU (no GPU device, or Mesa's CPU rasterisers), or where there is none.
        Detect,
        // A browser: its accelerated renderer (WebGL) whatever draws it, since the browser's
        // own compositor decides GPU or CPU; none when it has none.
        AcceleratedOnly,
    };
    // Window backend; null when the window can have no renderer of that choice.
    static std::unique_ptr<SdlBackend> createForWindow(SDL_Window* window, int logicalWidth, int logicalHeight,
                                                       WindowRenderer choice = WindowRenderer::Detect);
    // Offscreen software surface of the given pixel size.
    static std::unique_ptr<SdlBackend> createSoftware(int width, int height);
    ~SdlBackend() override;

    void draw(const Renderer& list, Color3B clear) override;
    void present() override;
    bool readPixels(int& width, int& height, std::vector<uint8_t>& rgba) override;
    // Writes the last picture drawn as a PNG, atomically: false, with error saying why, when
    // it cannot (the old file, if any, is then untouched).
    bool savePng(const std::string& path, std::string* error = nullptr);
    // A software surface's pictures are saved on a black canvas of width x height, with the
    // picture's top left corner at (left, top): a screen with bars beside the game's frame.
    void setCanvas(int width, int height, int left, int top) {
        canvasW_ = width;
        canvasH_ = height;
        canvasLeft_ = left;
        canvasTop_ = top;
    }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // Where the picture sits in the window's output now (a software surface: one to one).
    Letterbox currentFit() const;

    // Redraws only the pixels that changed since the last frame, and presents only those,
    // nothing when nothing changed; the picture stays the same to the byte. It works on a
    // software surface and with SDL's software renderer in a window shown one to one (on by
    // itself there); elsewhere every frame is drawn whole.
    void setRedrawChangedOnly(bool on);
    // The next frame is drawn and presented whole: the window lost its picture (exposed,
    // resized).
    void invalidate() { diff_.forget(); }
    // The rectangles the last draw redrew; empty when it drew the whole frame or nothing.
    const std::vector<PixelRect>& lastRedrawn() const { return damage_; }
    bool lastDrewWhole() const { return drewWhole_; }

    // Large pictures drawn scaled at the same size frame after frame are stretched once and
    // kept (on by itself; SDL's software renderer only). The picture stays the same to the
    // byte, except where a clip cuts such a copy: SDL stretches only the part it keeps, from a
    // rounded part of the picture, while a kept copy is cut exactly.
    void setKeepStretchedCopies(bool on) { keepStretched_ = on; }
    // The bytes the kept stretched copies take.
    size_t keptStretchedBytes() const { return stretchedBytes_; }
    // How many quads of the last draw drew from a kept stretched copy.
    int lastStretchedQuads() const {
        return static_cast<int>(stretchedFor_.size() - static_cast<size_t>(std::count(stretchedFor_.begin(), stretchedFor_.end(), nullptr)));
    }

    // Translucent upright rectangles of one colour (the veils over a screen) are blended by
    // the backend itself, to the byte as SDL blends them and several times faster (on by
    // itself; SDL's software renderer only). So, in a window, are upright pictures copied,
    // at their own size or scaled, to the byte as SDL blends them.
    void setBlendFillsItself(bool on) { ownFills_ = on; }
    void setBlendCopiesItself(bool on) { ownCopies_ = on; }
    // How many quads of the last draw the backend blended itself.
    int lastOwnFills() const { return ownFillsDrawn_; }
    int lastOwnCopies() const { return ownCopiesDrawn_; }

    // Which renderer draws the window, and why it was chosen, for the log.
    const std::string& description() const { return description_; }
    // SDL's software renderer draws the window.
    bool drawsInSoftware() const { return softwareWindow_; }

    // Number of SDL_RenderGeometry calls of the last draw (one per batch).
    int lastGeometryCalls() const { return geometryCalls_; }

    // Large pictures drawn upright are drawn in pieces by what their cells hold (PictureCells):
    // nothing where they are clear, plain colour where they are one opaque colour, unblended
    // where they are opaque. The picture shows the same; a GPU samples and blends a fraction of
    // the pixels. On by itself for a GPU's renderer; pictures uploaded before it was turned on
    // are drawn whole.
    void setSplitLargePictures(bool on) { splitPictures_ = on; }
    // A frame the same as the last one drawn is not drawn at all, nor presented: the window
    // keeps showing it (a browser's canvas does: nothing drawn, nothing to composite). Where
    // nothing moves, a frame then costs the comparison alone. Off by default;
    // a window that loses its picture when not drawn must not use it.
    void setSkipUnchangedFrames(bool on) {
        skipUnchanged_ = on;
        diff_.forget();
    }
    // The last draw found the frame unchanged and drew nothing.
    bool lastSkipped() const { return skipped_; }
    // How many pictures the last draw drew in pieces.
    int lastSplitPictures() const { return splitPicturesDrawn_; }

    // Fills a batch's indices, two triangles a quad, split so that SDL's software renderer
    // copies as a rectangle only the quads a rectangle copy draws right (on an offscreen
    // surface, copyUpright: upright pictures are copied, their corners cut to whole pixels).
    // scaledCopies, when given, gets a flag per quad: copied as a rectangle of another size
    // than its picture's.
    static void splitQuads(SDL_Vertex* v, int* idx, uint32_t count, const Texture* texture, BlendMode blend,
                           bool copyUpright, char* scaledCopies = nullptr);

private:
    struct TextureHandle;
    struct ClipLevel {
        int x, y, w, h;
        bool active, empty;
        // Software surface only: the pixels under the clip before the children drew, put
        // back at the end wherever the stencil does not let them show.
        bool masked = false;
        bool inverted = false;
        float threshold = 1;
        size_t firstMask = 0, maskCount = 0; // in masks_
    };
    // A stencil quad ready for point tests: p = origin + s * e1 + t * e2, s and t in 0..1.
    struct MaskQuad {
        float ox, oy, inv00, inv01, inv10, inv11;
        float u0, v0, du1, dv1, du2, dv2;
        const Texture* texture;
    };
    SdlBackend() = default;
    int canvasW_ = 0, canvasH_ = 0, canvasLeft_ = 0, canvasTop_ = 0;
    SDL_Texture* textureFor(Texture* texture);
    SDL_Texture* uploadPacked(const Texture* texture);
    // Draws a batch's one quad in pieces (setSplitLargePictures); false, having drawn nothing,
    // where it is not an upright drawing of a large picture whose cells are known.
    bool drawSplit(const DrawCommand& c, SDL_Texture* picture, const SDL_Vertex* v);
    bool splitPictures_ = false;
    bool skipUnchanged_ = false, skipped_ = false;
    int lastOutW_ = 0, lastOutH_ = 0; // the output the last frame drawn was drawn at
    int splitPicturesDrawn_ = 0;
    std::vector<PictureCells::Piece> pieces_;
    std::vector<SDL_Vertex> pieceVertices_[4];
    std::vector<int> pieceIndices_[4];
    static void destroyHandle(void* handle);
    void fitToOutput();
    void applyClip();
    void pushClip(const DrawCommand& cmd, const Renderer& list);
    void popClip();
    // One pass over the list: everything, or only what lies in area, clipped to it.
    void drawPass(const Renderer& list, const PixelRect* area);
    bool stencilCovers(const ClipLevel& c, float x, float y) const;
    // Large pictures drawn scaled: which quads draw from a copy stretched once (stretchedFor_).
    void useStretchedCopies(const Renderer& list);
    // A picture stretched to the size a quad draws it at, kept while quads draw it so.
    struct StretchKey {
        uint64_t serial; // the picture's
        int sx, sy, sw, sh, w, h;
        bool mirrored; // left to right, as SDL mirrors it: stretched, then turned over
        bool operator==(const StretchKey&) const = default;
        // Kept only at the size its picture shows at now, not at every size it came in.
        bool large() const;
    };
    struct StretchHash {
        size_t operator()(const StretchKey& k) const {
            uint64_t h = k.serial * 0x9E3779B97F4A7C15ull;
            for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h, static_cast<int>(k.mirrored)})
                h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    struct Stretched {
        SDL_Texture* texture;
        size_t bytes;
        unsigned lastUsed;
    };
    SDL_Texture* stretchedCopy(Texture* texture, const StretchKey& key);
    SDL_Texture* readableStretch(const PicturePixels& from, const SDL_Rect& src, const StretchKey& key);
    // Lets go of the large copies of a picture that no quad drew from this frame; whether there were any.
    bool dropUnusedCopiesOf(const StretchKey& key);
    using StretchedMap = std::unordered_map<StretchKey, Stretched, StretchHash>;
    // Lets go of a kept copy; the one after it.
    StretchedMap::iterator dropStretched(StretchedMap::iterator it);
    StretchedMap stretched_;
    // The stretched copies this frame and the last asked for.
    std::unordered_set<StretchKey, StretchHash> asked_, lastAsked_;
    std::vector<SDL_Texture*> stretchedFor_; // per quad of the frame: its stretched copy, or null
    size_t stretchedBytes_ = 0;
    bool keepStretched_ = true;
    // Per quad of the frame: a rectangle SDL would fill, which the backend blends itself
    // onto fillTarget_ (the surface SDL draws on).
    static constexpr char kOwnFill = 1, kOwnCopy = 2, kOwnScaled = 3;
    std::vector<char> fills_;
    SDL_Surface* fillTarget_ = nullptr;
    bool ownFills_ = true, ownCopies_ = true;
    int ownFillsDrawn_ = 0, ownCopiesDrawn_ = 0;
    void findOwnFills(const Renderer& list, bool copyUpright);
    void drawOwnFills(const DrawCommand& c, SDL_Texture* t, uint32_t from, uint32_t to, const PixelRect* area);
    // Pictures whose pixels the backend can read, by texture (a software window's): a new
    // one to fill, and one holding a surface's pixels.
    SDL_Texture* readableTexture(Uint32 format, int w, int h);
    SDL_Texture* readableCopyOf(SDL_Surface* surface);
    // A scaled copy stretched and blended by the backend; false where SDL must draw it.
    bool drawScaled(const PicturePixels& px, const SDL_Vertex* v, const SDL_Rect& rect, const SDL_Rect& clip);
    std::vector<uint32_t> scratch_; // what a scaled copy is stretched into
    size_t scratchNeed_ = 0;  // the most a scaled copy needed of it this frame
    std::unordered_map<SDL_Texture*, PicturePixels> pixelsOf_;
    unsigned frame_ = 0;
    unsigned drawsSinceTrim_ = 0; // a window's draws since the allocator last gave pages back
    std::unordered_set<TextureHandle*> handles_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_; // per quad, relative to its batch's first vertex
    std::vector<ClipLevel> clips_;
    std::vector<MaskQuad> masks_;
    std::vector<std::vector<uint8_t>> saved_; // one buffer per clip depth, reused
    int geometryCalls_ = 0;
    bool redrawChangedOnly_ = false;
    FrameDiff diff_;
    std::vector<PixelRect> damage_;
    bool drewWhole_ = true;
    size_t rootClips_ = 0; // a pass's own clip to its area, under the list's clips
    std::vector<int> passIndices_;
    std::vector<char> scaledCopies_; // per quad of the frame
    std::vector<SDL_Rect> presentRects_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr; // software target
    SDL_Window* window_ = nullptr;
    bool softwareWindow_ = false; // SDL's software renderer drawing into the window
    int width_ = 0, height_ = 0;
    std::string description_ = "SDL's software renderer on a surface";
};

} // namespace engine
