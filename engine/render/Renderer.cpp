/*
 * Builds a frame's draw list and strips from it what cannot be seen. Between begin() and end(),
 * quads are culled against the innermost clip and joined into runs, while those submitted inside a
 * stencil go to a side list that clip commands refer to by range. end() then makes two passes: one
 * cuts everything below the last full-screen cover and may turn that cover into the clear colour,
 * the other removes quads that only repaint that colour and clips left empty. Throughout, a Quads
 * command's firstQuad and quadCount must index quads_ exactly, so whatever removes quads also
 * renumbers the commands.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

// One corner with some alpha is enough to keep the quad, since colour blends across it.
bool transparent(const Quad& q) {
    return q.v[0].color.a == 0 && q.v[1].color.a == 0 && q.v[2].color.a == 0 && q.v[3].color.a == 0;
}

Rect bounds(const Quad& q) {
    float x0 = q.v[0].x, x1 = x0, y0 = q.v[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q.v[i].x);
        x1 = std::max(x1, q.v[i].x);
        y0 = std::min(y0, q.v[i].y);
        y1 = std::max(y1, q.v[i].y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Accepts the corners in their usual order or turned by a quarter, which swaps the horizontal and
// vertical edges. The comparisons are exact; a quad that is slightly off only misses being
// dropped.
bool upright(const Quad& q) {
    const Vertex* v = q.v;
    return (v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[3].x && v[1].x == v[2].x) ||
           (v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[3].y && v[1].y == v[2].y);
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.getMaxX() > b.getMinX() && a.getMinX() < b.getMaxX() && a.getMaxY() > b.getMinY() &&
           a.getMinY() < b.getMaxY();
}

// An upright rectangle whose every pixel replaces what lies under it and that spans at
// least the whole screen.
bool coversScreen(const Quad& q, Texture* texture, BlendMode blend, Size screen) {
    // Any other blend mode is refused, whatever the alpha, and so is a single corner below 255,
    // since what lies under could show through.
    if (blend != BlendMode::Alpha) return false;
    for (const Vertex& v : q.v)
        if (v.color.a != 255) return false;
    if (!upright(q)) return false;
    const Rect b = bounds(q);
    if (b.getMinX() > 0 || b.getMinY() > 0 || b.getMaxX() < screen.width || b.getMaxY() < screen.height) return false;
    return !texture || texture->isOpaque();
}

bool oneColor(const Quad& q) {
    for (int i = 1; i < 4; ++i)
        if (!(q.v[i].color == q.v[0].color)) return false;
    return true;
}

} // namespace

void Renderer::begin(Size visibleSize) {
    // Vectors keep their capacity across frames, so a steady scene allocates nothing here.
    commands_.clear();
    quads_.clear();
    stencilQuads_.clear();
    stencilTextures_.clear();
    stencilStarts_.clear();
    stencilDepth_ = 0;
    visibleSize_ = visibleSize;
    drawOrder_ = 0;
    clipRects_.clear();
    // The screen is the bottom entry and popClip() does not remove it, so back() is valid for the
    // whole frame.
    clipRects_.push_back(Rect(0, 0, visibleSize.width, visibleSize.height));
    hasClear_ = false;
    stats_ = RenderStats{};
}

bool Renderer::visible(const Quad& q) const {
    if (transparent(q)) return false;
    // Touching the clip's edge is outside: no pixel centre, and no cut-down corner of a
    // copied rectangle, lies past it.
    const Rect b = bounds(q);
    const Rect& clip = clipRects_.back();
    return b.getMaxX() > clip.getMinX() && b.getMinX() < clip.getMaxX() && b.getMaxY() > clip.getMinY() &&
           b.getMinY() < clip.getMaxY();
}

void Renderer::addQuad(const Quad& q, Texture* texture, BlendMode blend) {
    if (stencilDepth_ > 0) {
        // A stencil shapes by where it draws, not by how opaque it is: it keeps every quad.
        stencilQuads_.push_back(q);
        stencilTextures_.push_back(texture);
        return;
    }
    // Counted before culling, so the statistics show what the scene asked for.
    ++stats_.quadsSubmitted;
    if (culling_ && !visible(q)) return;
    if (!commands_.empty()) {
        DrawCommand& last = commands_.back();
        // Only the very last command may grow: its quads sit at the end of quads_, so appending
        // keeps the run contiguous. A clip command in between starts a new run and so preserves
        // drawing order.
        if (last.kind == DrawCommand::Kind::Quads && last.texture == texture && last.blend == blend) {
            ++last.quadCount;
            quads_.push_back(q);
            return;
        }
    }
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Quads;
    cmd.texture = texture;
    cmd.blend = blend;
    cmd.firstQuad = static_cast<uint32_t>(quads_.size());
    cmd.quadCount = 1;
    commands_.push_back(cmd);
    quads_.push_back(q);
}

void Renderer::addRect(const Rect& r, const AffineTransform& m, Texture* texture, const Rect& uv, Color4B color,
                       BlendMode blend) {
    // A shortcut to what addQuad() would decide anyway, under the same two exceptions: with
    // culling off or inside a stencil, the quad is kept.
    if (color.a == 0 && culling_ && stencilDepth_ == 0) {
        ++stats_.quadsSubmitted; // a fade at its end: nothing to place
        return;
    }
    const float x0 = r.getMinX(), x1 = r.getMaxX(), y0 = r.getMinY(), y1 = r.getMaxY();
    // uv: origin is the top-left texel corner (v grows downwards); negative sizes flip.
    const float u0 = uv.origin.x, u1 = uv.origin.x + uv.size.width;
    const float vTop = uv.origin.y, vBottom = uv.origin.y + uv.size.height;
    Quad q;
    auto corner = [&](int i, float x, float y, float u, float v) {
        q.v[i].x = m.a * x + m.c * y + m.tx;
        q.v[i].y = m.b * x + m.d * y + m.ty;
        q.v[i].u = u;
        q.v[i].v = v;
        q.v[i].color = color;
    };
    // Each corner is transformed on its own, so rotation and skew survive. The lower corners take
    // vBottom because v grows downwards while y grows up.
    corner(0, x0, y0, u0, vBottom);
    corner(1, x1, y0, u1, vBottom);
    corner(2, x1, y1, u1, vTop);
    corner(3, x0, y1, u0, vTop);
    addQuad(q, texture, blend);
}

void Renderer::pushClip(const Rect& worldRect, uint32_t stencilFirstQuad, uint32_t stencilQuadCount,
                        float alphaThreshold, bool inverted) {
    if (stencilDepth_ > 0) return; // a clip inside a stencil shapes nothing on screen
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::PushClip;
    cmd.clipRect = worldRect;
    cmd.stencilFirstQuad = stencilFirstQuad;
    cmd.stencilQuadCount = stencilQuadCount;
    cmd.alphaThreshold = alphaThreshold;
    cmd.inverted = inverted;
    commands_.push_back(cmd);
    // Inverted, the children show around the stencil: only the clips outside still bound them.
    Rect clip = clipRects_.back();
    if (!inverted) {
        // Rounded outwards to whole pixels, so 10.4 to 20.2 becomes 10 to 21 and a quad touching a
        // partly covered pixel is not culled. Where the clips do not meet, the size becomes 0
        // instead of negative.
        const float x0 = std::max(clip.getMinX(), std::floor(worldRect.getMinX()));
        const float y0 = std::max(clip.getMinY(), std::floor(worldRect.getMinY()));
        const float x1 = std::min(clip.getMaxX(), std::ceil(worldRect.getMaxX()));
        const float y1 = std::min(clip.getMaxY(), std::ceil(worldRect.getMaxY()));
        clip = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    // Pushed for an inverted clip too, so that each popClip() takes off exactly one entry.
    clipRects_.push_back(clip);
}

void Renderer::popClip() {
    // Matches the early return in pushClip(), keeping pushes and pops paired.
    if (stencilDepth_ > 0) return;
    if (clipRects_.size() > 1) clipRects_.pop_back();
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::PopClip;
    commands_.push_back(cmd);
}

void Renderer::end() {
    if (culling_) {
        // The order matters: this pass sets hasClear_ and clear_, and the next one drops plain
        // quads only when they are set.
        dropUnderLastCover();
        dropWhatLeavesNoMark();
    }
    stats_.quadsDrawn = static_cast<uint32_t>(quads_.size());
    stats_.batches = 0;
    for (const DrawCommand& c : commands_)
        if (c.kind == DrawCommand::Kind::Quads && c.quadCount > 0) ++stats_.batches;
}

void Renderer::dropUnderLastCover() {
    // The last opaque full-screen quad outside every clip; what comes before it is hidden.
    size_t coverCommand = 0;
    uint32_t coverQuad = 0;
    bool found = false;
    int depth = 0;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& c = commands_[i];
        if (c.kind == DrawCommand::Kind::PushClip) ++depth;
        else if (c.kind == DrawCommand::Kind::PopClip) --depth;
        else if (depth == 0) {
            // Walks the run backwards to meet its topmost cover first; a later command's cover
            // then replaces an earlier one's. The test comes before the decrement, so a run
            // starting at quad 0 ends properly with an unsigned index.
            for (uint32_t k = c.firstQuad + c.quadCount; k-- > c.firstQuad;) {
                if (coversScreen(quads_[k], c.texture, c.blend, visibleSize_)) {
                    coverCommand = i;
                    coverQuad = k;
                    found = true;
                    break;
                }
            }
        }
    }
    if (!found) return;
    // A cover of one plain colour is the same as clearing to that colour.
    uint32_t firstKept = coverQuad;
    if (!commands_[coverCommand].texture && oneColor(quads_[coverQuad])) {
        const Color4B c = quads_[coverQuad].v[0].color;
        clear_ = Color3B(c.r, c.g, c.b);
        hasClear_ = true;
        // The clear now paints this quad, so it is cut along with those below it.
        ++firstKept;
    }
    DrawCommand& cover = commands_[coverCommand];
    // For a run of 5 starting at quad 4 with a plain cover at quad 6, firstKept is 7: the run
    // loses 3, keeps 2 and, after the renumbering below, starts at 0.
    cover.quadCount -= firstKept - cover.firstQuad;
    cover.firstQuad = firstKept;
    const size_t firstCommand = cover.quadCount > 0 ? coverCommand : coverCommand + 1;
    // The cover was found at depth 0, so as many pushes as pops are erased here and the clips that
    // remain still pair up. Stencil ranges stay valid because stencilQuads_ is not touched.
    commands_.erase(commands_.begin(), commands_.begin() + static_cast<std::ptrdiff_t>(firstCommand));
    quads_.erase(quads_.begin(), quads_.begin() + firstKept);
    for (DrawCommand& c : commands_)
        if (c.kind == DrawCommand::Kind::Quads) c.firstQuad -= firstKept;
}

void Renderer::dropWhatLeavesNoMark() {
    // A plain opaque quad in the clear colour repaints the clear colour, unless something
    // drawn before it shows where it lies.
    dropped_.assign(quads_.size(), 0);
    drawnBounds_.clear();
    bool any = false;
    int depth = 0;
    for (const DrawCommand& c : commands_) {
        if (c.kind == DrawCommand::Kind::PushClip) {
            ++depth;
            any = true; // it may hold nothing any more
            continue;
        }
        if (c.kind == DrawCommand::Kind::PopClip) {
            --depth;
            continue;
        }
        for (uint32_t k = c.firstQuad; k < c.firstQuad + c.quadCount; ++k) {
            const Quad& q = quads_[k];
            const Rect b = bounds(q);
            // Inside a clip a quad is not considered, and its bounds go on the list of drawn ones.
            // Upright matters because the bounds are then exactly the quad.
            const bool plain = hasClear_ && depth == 0 && !c.texture && c.blend == BlendMode::Alpha && oneColor(q) &&
                               q.v[0].color == Color4B(clear_, 255) && upright(q);
            if (plain && std::none_of(drawnBounds_.begin(), drawnBounds_.end(),
                                      [&](const Rect& d) { return overlaps(d, b); })) {
                // A dropped quad's bounds are not recorded, so a second plain quad over the same
                // place can go as well.
                dropped_[k] = 1;
                any = true;
            } else {
                drawnBounds_.push_back(b);
            }
        }
    }
    if (!any) return;
    keptCommands_.clear();
    keptQuads_.clear();
    for (const DrawCommand& c : commands_) {
        if (c.kind == DrawCommand::Kind::PopClip && !keptCommands_.empty() &&
            keptCommands_.back().kind == DrawCommand::Kind::PushClip) {
            // Nested clips vanish from the inside out: for push, push, pop, pop, the first pop
            // removes the inner push and the second then finds the outer one last.
            keptCommands_.pop_back(); // a clip with nothing inside: saving and restoring pixels for nothing
            continue;
        }
        if (c.kind != DrawCommand::Kind::Quads) {
            keptCommands_.push_back(c);
            continue;
        }
        for (uint32_t k = c.firstQuad; k < c.firstQuad + c.quadCount; ++k) {
            if (dropped_[k]) continue;
            DrawCommand* last = keptCommands_.empty() ? nullptr : &keptCommands_.back();
            // Runs are joined afresh, because removing an empty clip can bring two matching runs
            // next to each other.
            if (last && last->kind == DrawCommand::Kind::Quads && last->texture == c.texture && last->blend == c.blend) {
                ++last->quadCount;
            } else {
                DrawCommand run = c;
                run.firstQuad = static_cast<uint32_t>(keptQuads_.size());
                run.quadCount = 1;
                keptCommands_.push_back(run);
            }
            keptQuads_.push_back(quads_[k]);
        }
    }
    // Swapping instead of copying leaves the old buffers, with their capacity, for the next frame.
    commands_.swap(keptCommands_);
    quads_.swap(keptQuads_);
}

void Renderer::beginStencil() {
    ++stencilDepth_;
    // Starts form a stack so stencils can nest. If the outer one adds 2 quads and an inner one 3,
    // the inner range is (2, 3) and the outer one (0, 5), which includes the inner quads.
    stencilStarts_.push_back(static_cast<uint32_t>(stencilQuads_.size()));
}

void Renderer::endStencil(uint32_t& first, uint32_t& count) {
    // An end without a begin yields an empty range at the end of the list and leaves the depth at
    // 0.
    if (stencilDepth_ == 0 || stencilStarts_.empty()) {
        first = static_cast<uint32_t>(stencilQuads_.size());
        count = 0;
        return;
    }
    --stencilDepth_;
    first = stencilStarts_.back();
    stencilStarts_.pop_back();
    count = static_cast<uint32_t>(stencilQuads_.size()) - first;
}

} // namespace engine
