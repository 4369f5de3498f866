/*
 * Finds which pixels differ between two successive draw lists. compare() moves the previous
 * frame's vectors aside, has take() record the new list, and then matches the quads of both by
 * place. Each quad carries a key (texture serial, blend, clip) and its pixel bounds, while the
 * clip commands are flattened into bytes that are compared as one block. The bounds of quads that
 * differ are merged by simplify() into a few rectangles, unless so much changed that a whole
 * redraw is asked for.
 */
#include "engine/render/FrameDiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Texture.h"

namespace engine {

namespace {

template <class T>
void appendBytes(std::vector<unsigned char>& out, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

PixelRect unite(const PixelRect& a, const PixelRect& b) { return a.united(b); }

// Overlapping rectangles become one, until none overlap.
void mergeOverlapping(std::vector<PixelRect>& rects) {
    // The search starts over after each merge, because the grown rectangle may now reach one it
    // missed before. Each merge shortens the list, so this ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].intersects(rects[j])) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
}

} // namespace

// An empty rectangle still stretches the result to its corner, which is why compare() leaves empty
// ones out.
PixelRect PixelRect::united(const PixelRect& o) const {
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// The threshold is 60 percent, exclusive: on 100 x 100 pixels an area of 6000 is not most, 6001
// is. Areas are simply summed, so overlapping rectangles would count twice; compare() calls
// simplify() first.
bool FrameDiff::mostOfScreen(const std::vector<PixelRect>& rects, int width, int height) {
    long long changed = 0;
    for (const PixelRect& r : rects) changed += r.area();
    return changed * 10 > static_cast<long long>(width) * height * 6;
}

void FrameDiff::simplify(std::vector<PixelRect>& rects) {
    // Beyond a few dozen, one rectangle round them all costs less than sorting them out.
    constexpr size_t kManyRects = 64;
    if (rects.size() > kManyRects) {
        PixelRect all = rects.front();
        for (const PixelRect& r : rects) all = unite(all, r);
        rects.assign(1, all);
        return;
    }
    mergeOverlapping(rects);
    while (rects.size() > kMaxRects) {
        size_t bi = 0, bj = 1;
        long long best = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // Growth is the area the union adds that neither rectangle covers: two 10 x 10
                // squares side by side with a gap of 5 give 250 - 200 = 50. Nothing overlaps at
                // this point, so growth is not negative and -1 can mean no pair yet.
                const long long growth = unite(rects[i], rects[j]).area() - rects[i].area() - rects[j].area();
                if (best < 0 || growth < best) best = growth, bi = i, bj = j;
            }
        rects[bi] = unite(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
        // The union may have run into a third rectangle.
        mergeOverlapping(rects);
    }
}

PixelRect FrameDiff::pixelBounds(const Quad& q, int width, int height) {
    float x0 = q.v[0].x, x1 = x0, y0 = q.v[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q.v[i].x);
        x1 = std::max(x1, q.v[i].x);
        y0 = std::min(y0, q.v[i].y);
        y1 = std::max(y1, q.v[i].y);
    }
    const PixelRect screen{0, 0, width, height};
    // An extent that is not finite cannot be turned into pixels, so it counts as touching
    // everything.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return screen;
    // World points are pixels, y up; a pixel more on each side holds whatever rounding or
    // cut corner a backend gives the quad's edge.
    const float h = static_cast<float>(height);
    // Flips y as well: at height 100, a quad from y 10 to 20 covers rows 80 to 90 and gets 79 to
    // 91.
    const double left = std::floor(x0) - 1, right = std::ceil(x1) + 1;
    const double top = std::floor(h - y1) - 1, bottom = std::ceil(h - y0) + 1;
    // Clamped while still double, since converting a value beyond int's range is undefined. A quad
    // wholly off one side ends up with no width or height.
    const int l = static_cast<int>(std::clamp(left, 0.0, static_cast<double>(width)));
    const int r = static_cast<int>(std::clamp(right, 0.0, static_cast<double>(width)));
    const int t = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(height)));
    const int b = static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(height)));
    return PixelRect{l, t, r - l, b - t};
}

void FrameDiff::take(const Renderer& list, Color3B clear, int width, int height) {
    width_ = width;
    height_ = height;
    clear_ = clear;
    const std::vector<Quad>& quads = list.quads();
    quads_.assign(quads.begin(), quads.end());
    keys_.resize(quads.size());
    bounds_.resize(quads.size());
    clips_.clear();
    std::vector<int> open; // the clips the list is inside of
    int clipsSeen = 0;
    uint32_t quadsSoFar = 0;
    const std::vector<Quad>& stencil = list.stencilQuads();
    const std::vector<Texture*>& stencilTextures = list.stencilTextures();
    for (const DrawCommand& c : list.commands()) {
        switch (c.kind) {
        case DrawCommand::Kind::PushClip:
            // Clips are numbered in order of appearance, and the innermost open one goes into the
            // key of the quads drawn within it.
            open.push_back(clipsSeen++);
            appendBytes(clips_, 'P');
            // The number of quads before each push and pop is part of the bytes, so a quad added
            // ahead of a clip also makes the clips differ.
            appendBytes(clips_, quadsSoFar);
            appendBytes(clips_, c.clipRect);
            appendBytes(clips_, c.alphaThreshold);
            appendBytes(clips_, c.inverted);
            for (uint32_t i = c.stencilFirstQuad; i < c.stencilFirstQuad + c.stencilQuadCount && i < stencil.size(); ++i) {
                appendBytes(clips_, stencil[i]);
                const Texture* t = i < stencilTextures.size() ? stencilTextures[i] : nullptr;
                // No texture writes a zero of the same width, keeping the layout of the bytes
                // fixed.
                appendBytes(clips_, t ? t->serial() : uint64_t{0});
            }
            break;
        case DrawCommand::Kind::PopClip:
            if (!open.empty()) open.pop_back();
            appendBytes(clips_, 'p');
            appendBytes(clips_, quadsSoFar);
            break;
        case DrawCommand::Kind::Quads: {
            const Key key{c.texture ? c.texture->serial() : 0, static_cast<int>(c.blend), open.empty() ? -1 : open.back()};
            for (uint32_t i = c.firstQuad; i < c.firstQuad + c.quadCount && i < quads.size(); ++i) {
                keys_[i] = key;
                bounds_[i] = pixelBounds(quads[i], width, height);
            }
            quadsSoFar += c.quadCount;
            break;
        }
        }
    }
}

bool FrameDiff::compare(const Renderer& list, Color3B clear, int width, int height, std::vector<PixelRect>& rects) {
    // Must be worked out before take() overwrites the stored size and colour.
    const bool comparable = valid_ && width == width_ && height == height_ && clear == clear_;
    quads_.swap(lastQuads_);
    keys_.swap(lastKeys_);
    bounds_.swap(lastBounds_);
    clips_.swap(lastClips_);
    take(list, clear, width, height);
    // Set even when this call returns false: the frame was recorded, so the next one can be
    // compared with it.
    valid_ = true;
    rects.clear();
    if (!comparable || clips_ != lastClips_) return false;

    // The frames are alike at both ends; between, a quad is compared with the one at its
    // place if as many came and went, else all of the middle changed.
    const size_t n = quads_.size(), m = lastQuads_.size();
    // Vertices are compared bit for bit. Equal values with different bits, such as 0 and -0, cost
    // a needless redraw but do not miss a change.
    auto same = [&](size_t i, size_t j) {
        return keys_[i] == lastKeys_[j] && std::memcmp(&quads_[i], &lastQuads_[j], sizeof(Quad)) == 0;
    };
    size_t head = 0;
    while (head < n && head < m && same(head, head)) ++head;
    // The tail stops short of the head so that no quad is matched twice. From A B C to A X B C,
    // head is 1 and tail 2, leaving only X as changed.
    size_t tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) ++tail;
    auto add = [&](const PixelRect& r) {
        if (r.w > 0 && r.h > 0) rects.push_back(r);
    };
    if (n == m) {
        for (size_t i = head; i < n - tail; ++i)
            if (!same(i, i)) {
                add(lastBounds_[i]);
                add(bounds_[i]);
            }
    } else {
        for (size_t i = head; i < m - tail; ++i) add(lastBounds_[i]);
        for (size_t i = head; i < n - tail; ++i) add(bounds_[i]);
    }
    simplify(rects);
    // Most of the screen: drawing it whole costs no more, and presents in one piece.
    return !mostOfScreen(rects, width, height);
}

} // namespace engine
