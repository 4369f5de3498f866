#include "engine/render/Renderer.h"

#include "engine/scene/Sprite.h"

namespace engine {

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
}

void Renderer::addQuad(const Quad& q, Texture* texture, BlendMode blend) {
    if (stencilDepth_ > 0) {
        stencilQuads_.push_back(q);
        stencilTextures_.push_back(texture);
        return;
    }
    if (!commands_.empty()) {
        DrawCommand& last = commands_.back();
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
}

void Renderer::popClip() {
    if (stencilDepth_ > 0) return;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::PopClip;
    commands_.push_back(cmd);
}

void Renderer::beginStencil() {
    ++stencilDepth_;
    stencilStarts_.push_back(static_cast<uint32_t>(stencilQuads_.size()));
}

void Renderer::endStencil(uint32_t& first, uint32_t& count) {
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
