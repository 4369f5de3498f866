#pragma once
// What changed on screen from one frame's draw list to the next, as a few rectangles of
// pixels: wherever a quad moved, appeared, vanished or changed its colour or picture, its
// old and new places. Redrawing everything that lies in them, in order, and nothing else
// gives the same picture as drawing the whole frame.
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0; // output pixels, y down from the top
    bool intersects(const PixelRect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool contains(const PixelRect& o) const { return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h; }
    PixelRect united(const PixelRect& o) const;
    long long area() const { return static_cast<long long>(w) * h; }
};

class FrameDiff {
public:
    // At most this many rectangles; more are merged, the closest first.
    static constexpr size_t kMaxRects = 8;

    // Takes the frame in and compares it with the last one taken. False: it must be drawn
    // whole (the first frame, a new size or clear colour, clips that changed, or a change
    // that covers most of the screen). True: rects holds what to redraw, empty when the
    // picture is the same.
    bool compare(const Renderer& list, Color3B clear, int width, int height, std::vector<PixelRect>& rects);
    // The next frame is drawn whole.
    void forget() { valid_ = false; }
    // Makes rects few (kMaxRects at most) and none overlapping, still holding every pixel.
    static void simplify(std::vector<PixelRect>& rects);
    // Whether they cover so much of the screen that drawing it whole costs no more.
    static bool mostOfScreen(const std::vector<PixelRect>& rects, int width, int height);
    // The pixels each quad of the frame last taken may touch.
    const std::vector<PixelRect>& bounds() const { return bounds_; }
    // The pixels a quad may touch, a pixel wider on each side, clamped to the screen.
    static PixelRect pixelBounds(const Quad& q, int width, int height);

private:
    struct Key {
        uint64_t texture; // its serial, 0 untextured
        int blend;
        int clip; // the clip it is drawn in (its place among the frame's clips), -1 none
        bool operator==(const Key& o) const { return texture == o.texture && blend == o.blend && clip == o.clip; }
    };
    void take(const Renderer& list, Color3B clear, int width, int height);
    bool valid_ = false;
    int width_ = 0, height_ = 0;
    Color3B clear_;
    // This frame's and the last frame's (swapped when a frame is taken).
    std::vector<Quad> quads_, lastQuads_;
    std::vector<Key> keys_, lastKeys_;
    std::vector<PixelRect> bounds_, lastBounds_;
    std::vector<unsigned char> clips_, lastClips_; // every clip command and its stencil, as bytes
};

} // namespace engine
