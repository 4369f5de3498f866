#pragma once
// Visiting the scene fills a draw list: textured, coloured quads and clip commands.
// Consecutive quads with the same texture and blend mode form one batch, which a backend
// draws in one call.
//
// The list keeps only what can show. A quad at opacity 0, or wholly outside the screen or
// its clip, is counted and dropped as it comes; when the frame ends, everything under the
// last opaque quad that covers the whole screen is dropped too, and when that quad is one
// plain colour it becomes the colour the frame is cleared to; then a plain quad of that
// colour with nothing drawn under it, and a clip with nothing left inside it, go as well.
// The picture stays the same to the byte; a frame of full-screen backgrounds and fades
// costs what its sprites cost.
#include <cstdint>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Types.h"

namespace engine {

class Texture;
class Node;
enum class BlendMode;

struct Vertex {
    float x, y;   // world points, y up
    float u, v;   // texture coordinates 0..1, v down
    Color4B color;
};

struct Quad {
    Vertex v[4]; // bottom-left, bottom-right, top-right, top-left
};

struct DrawCommand {
    enum class Kind { Quads, PushClip, PopClip };
    Kind kind = Kind::Quads;
    // Quads: a run of quads sharing texture and blend.
    Texture* texture = nullptr; // null: untextured (white)
    BlendMode blend{};
    uint32_t firstQuad = 0, quadCount = 0;
    // PushClip: the clip region in world points (the stencil's bounding rectangle), and for
    // backends that mask by alpha the stencil's own quads.
    Rect clipRect;
    uint32_t stencilFirstQuad = 0, stencilQuadCount = 0;
    float alphaThreshold = 1;
    bool inverted = false;
};

// What the last frame asked for and what was kept of it.
struct RenderStats {
    uint32_t quadsSubmitted = 0; // quads the visit added (stencils not counted)
    uint32_t quadsDrawn = 0;     // quads left to draw
    uint32_t batches = 0;        // runs of quads a backend draws in one call each
};

class Renderer {
public:
    void begin(Size visibleSize);
    // Ends the frame's list: drops what lies under an opaque full-screen quad and picks the
    // clear colour. A list that is not ended draws the same, only slower.
    void end();
    // Adds one quad; merges into the last batch when texture and blend match.
    void addQuad(const Quad& q, Texture* texture, BlendMode blend);
    // Adds the quad of a rectangle (in node points) under a transform, tinted.
    void addRect(const Rect& rectInNode, const AffineTransform& nodeToWorld, Texture* texture, const Rect& uv,
                 Color4B color, BlendMode blend);
    void pushClip(const Rect& worldRect, uint32_t stencilFirstQuad, uint32_t stencilQuadCount, float alphaThreshold,
                  bool inverted);
    void popClip();

    // Quads drawn for a stencil go to a side list, not to the screen.
    void beginStencil();
    void endStencil(uint32_t& first, uint32_t& count);

    const std::vector<DrawCommand>& commands() const { return commands_; }
    const std::vector<Quad>& quads() const { return quads_; }
    const std::vector<Quad>& stencilQuads() const { return stencilQuads_; }
    // The texture of each stencil quad (parallel to stencilQuads), for masking by alpha.
    const std::vector<Texture*>& stencilTextures() const { return stencilTextures_; }
    bool inStencil() const { return stencilDepth_ > 0; }
    Size visibleSize() const { return visibleSize_; }
    // Running counter a visit hands out as draw order.
    int nextDrawOrder() { return ++drawOrder_; }

    // Off: every quad submitted is kept, as it was submitted (to compare pictures).
    void setCulling(bool on) { culling_ = on; }
    bool culling() const { return culling_; }
    // The colour the ended frame starts from, when its bottom quad turned into it.
    bool hasClearColor() const { return hasClear_; }
    Color3B clearColor() const { return clear_; }
    const RenderStats& stats() const { return stats_; }

private:
    bool visible(const Quad& q) const;
    void dropUnderLastCover();
    void dropWhatLeavesNoMark();
    std::vector<DrawCommand> commands_;
    std::vector<Quad> quads_;
    std::vector<Quad> stencilQuads_;
    std::vector<Texture*> stencilTextures_;
    std::vector<uint32_t> stencilStarts_;
    int stencilDepth_ = 0;
    Size visibleSize_;
    int drawOrder_ = 0;
    // The clip in world points, on whole pixels as a backend clips: the screen, narrowed by
    // each clip the visit is inside of.
    std::vector<Rect> clipRects_;
    // Reused by end() from frame to frame.
    std::vector<char> dropped_;
    std::vector<Rect> drawnBounds_;
    std::vector<DrawCommand> keptCommands_;
    std::vector<Quad> keptQuads_;
    bool culling_ = true;
    bool hasClear_ = false;
    Color3B clear_;
    RenderStats stats_;
};

// Draws a renderer's list. One backend is active at a time (the window's or a software
// surface for headless screenshots).
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void draw(const Renderer& list, Color3B clear) = 0;
    virtual void present() {}
    // The last drawn frame as RGBA pixels, top row first. False when not possible.
    virtual bool readPixels(int& width, int& height, std::vector<uint8_t>& rgba) = 0;
};

} // namespace engine
