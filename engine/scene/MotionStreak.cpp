/*
 * Draws a ribbon along the path a node has taken. update ages the recorded points, drops the faded
 * ones and records the node's position once it has moved far enough; draw joins neighbouring
 * points into quads whose alpha falls with age. Points are kept in the parent's space, so the
 * trail stays behind when the node moves on.
 */
#include "engine/scene/MotionStreak.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

namespace engine {

Ref<MotionStreak> MotionStreak::create(float fadeTime, float minSeg, float strokeWidth, const Color3B& color,
                                       const std::string& textureFile) {
    Texture* t = textureFile.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(textureFile);
    return create(fadeTime, minSeg, strokeWidth, color, t);
}

Ref<MotionStreak> MotionStreak::create(float fadeTime, float minSeg, float strokeWidth, const Color3B& color,
                                       Texture* texture) {
    Ref<MotionStreak> m(new MotionStreak());
    return m->initStreak(fadeTime, minSeg, strokeWidth, color, texture) ? m : Ref<MotionStreak>();
}

bool MotionStreak::initStreak(float fadeTime, float minSeg, float strokeWidth, const Color3B& color,
                              Texture* texture) {
    if (!init()) return false;
    fadeTime_ = fadeTime;
    minSeg_ = minSeg;
    stroke_ = strokeWidth;
    texture_ = texture;
    setColor(color);
    return true;
}

void MotionStreak::reset() { points_.clear(); }

void MotionStreak::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void MotionStreak::update(float dt) {
    for (Point& p : points_) p.age += dt;
    // Points are kept oldest first, so the faded ones are a prefix.
    auto firstAlive = std::find_if(points_.begin(), points_.end(), [&](const Point& p) { return p.age < fadeTime_; });
    points_.erase(points_.begin(), firstAlive);
    const Vec2 here = getPosition();
    // An empty trail takes a point at once, whatever the distance; testing that first also keeps
    // back() valid.
    if (points_.empty() || points_.back().pos.distance(here) >= minSeg_) points_.push_back({here, 0.0f});
}

void MotionStreak::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // These checks also protect the divisions below by n - 1 and by fadeTime_.
    if (points_.size() < 2 || stroke_ <= 0 || fadeTime_ <= 0) return;
    // Points live in the parent's space: undo our own position.
    const AffineTransform parentToWorld = nodeToWorld.concat(getNodeToParentTransform().inverted());
    const float half = stroke_ * 0.5f;
    const size_t n = points_.size();
    // The direction at a point runs from its previous to its next neighbour, which smooths
    // corners; the two ends use the one neighbour they have. From (0, 0) to (10, 0) the normal is
    // (0, 1).
    auto normalAt = [&](size_t i) {
        const Vec2 a = points_[i == 0 ? 0 : i - 1].pos;
        const Vec2 b = points_[i + 1 < n ? i + 1 : n - 1].pos;
        const Vec2 d = (b - a).normalized();
        return Vec2(-d.y, d.x);
    };
    const Color3B c = getColor();
    auto vertex = [&](Vertex& v, Vec2 p, float u, float tv, float age) {
        const Vec2 w = parentToWorld.apply(p);
        v.x = w.x;
        v.y = w.y;
        v.u = u;
        v.v = tv;
        // With a fade time of 1 and opacity 200, a point aged 0.25 gets alpha 150. The added 0.5
        // rounds to nearest.
        const float life = std::clamp(1.0f - age / fadeTime_, 0.0f, 1.0f);
        v.color = Color4B(c, static_cast<uint8_t>(life * static_cast<float>(getOpacity()) + 0.5f));
    };
    Vec2 prevN = normalAt(0);
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec2 nextN = normalAt(i + 1);
        const Point& a = points_[i];
        const Point& b = points_[i + 1];
        // The texture runs across the stroke (u) and along the trail (v), tail at 0, head at 1.
        const float va = static_cast<float>(i) / static_cast<float>(n - 1);
        const float vb = static_cast<float>(i + 1) / static_cast<float>(n - 1);
        Quad q;
        vertex(q.v[0], a.pos - prevN * half, 0, va, a.age);
        vertex(q.v[1], b.pos - nextN * half, 0, vb, b.age);
        vertex(q.v[2], b.pos + nextN * half, 1, vb, b.age);
        vertex(q.v[3], a.pos + prevN * half, 1, va, a.age);
        renderer.addQuad(q, texture_, BlendMode::Alpha);
        // The next quad starts with the normal this one ended with, so both share an edge and the
        // ribbon has no gap at the joint.
        prevN = nextN;
    }
}

} // namespace engine
