/*
 * Draws a subtree through a mask supplied by a separate stencil node. Each visit draws the stencil
 * between beginStencil and endStencil, measures the quads it produced, then draws the children
 * between pushClip and popClip. The stencil is held outside the child list, so enter, exit and
 * cleanup are forwarded to it by hand.
 */
#include "engine/scene/ClippingNode.h"

#include <algorithm>

#include "engine/render/Renderer.h"

namespace engine {

Ref<ClippingNode> ClippingNode::create() { return initOrNull(new ClippingNode()); }

Ref<ClippingNode> ClippingNode::create(Node* stencil) {
    Ref<ClippingNode> c = create();
    if (c) c->setStencil(stencil);
    return c;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil_ == stencil) return;
    // The stencil is no child, so it hears enter and exit from us: its own actions must run.
    if (stencil_ && isRunning()) stencil_->onExit();
    stencil_ = stencil;
    if (stencil_ && isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) {
    if (!isVisible()) return;
    if (!stencil_) {
        Node::visit(renderer, parentToWorld, parentDirty);
        return;
    }
    const AffineTransform world = parentToWorld.concat(getNodeToParentTransform());
    renderer.beginStencil();
    // The stencil gets this node's world transform as its parent, as a child would. Passing true
    // makes it recompute its own world transform on every visit.
    stencil_->visit(renderer, world, true);
    uint32_t first = 0, count = 0;
    renderer.endStencil(first, count);

    // The clip is the bounds of what the stencil drew; a stencil that drew nothing shows nothing.
    Rect bounds(world.tx, world.ty, 0, 0);
    // The test also guards sq[first], which seeds the minimum and maximum. With count 0 the clip
    // stays an empty rectangle at the node's origin.
    if (count > 0) {
        const std::vector<Quad>& sq = renderer.stencilQuads();
        float minX = sq[first].v[0].x, maxX = minX, minY = sq[first].v[0].y, maxY = minY;
        for (uint32_t i = first; i < first + count; ++i) {
            for (const Vertex& v : sq[i].v) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
        }
        bounds = Rect(minX, minY, maxX - minX, maxY - minY);
    }
    renderer.pushClip(bounds, first, count, alphaThreshold_, inverted_);
    Node::visit(renderer, parentToWorld, parentDirty);
    renderer.popClip();
}

} // namespace engine
