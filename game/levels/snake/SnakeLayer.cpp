/*
 * Lays a chain of dotted links on a hidden 16:9 stage and makes it crawl round a loop of
 * waypoints. config builds the stage, the links and the loop in stage coordinates, then schedules
 * update_snakes. That step goes from head to tail, and the links share two things in it: the start
 * positions saved on the way and a speed that drops along the body.
 */
#include "game/levels/snake/SnakeLayer.h"

#include <algorithm>

#include "engine/core/Director.h"

namespace game {

using engine::Vec2;

namespace {
constexpr const char* kDotPicture = "path/path_dot_1.png";
// Link spacing and the bunching distance, as fractions of the visible width.
constexpr float kLinkSpacing = 0.015f;
constexpr float kDotShare = 0.25f;     // a dot's diameter, of the link spacing
constexpr float kHeadSpeed = 0.18f;    // stage widths a second
constexpr float kBunchedSlowdown = 0.66f;
// The loop the head follows, in fractions of the stage.
constexpr Vec2 kWaypoints[] = {{0.2f, 0.2f}, {0.5f, 0.9f}, {0.8f, 0.6f}, {0.5f, 0.2f}, {0.1f, 0.5f}};

float visibleWidth() { return engine::Director::getInstance()->getVisibleSize().width; }
} // namespace

engine::Ref<SnakeLayer> SnakeLayer::create() { return initOrNull(new SnakeLayer()); }

bool SnakeLayer::init() {
    if (!Layer::init()) return false;
    setColor(kDefaultColor);
    return true;
}

void SnakeLayer::config() {
    const engine::Size size = getContentSize();
    auto stage = engine::Sprite::create();
    stage->setTextureRect(engine::Rect(0, 0, 1920, 1080));
    stage->setColor(engine::Color3B{255, 0, 0});
    stage->setOpacity(0);
    addChild(stage);
    // 16:9 at the full width, or at the full height on a screen wider than that.
    engine::Size box(size.width, 0.5625f * size.width);
    // On a 2400 by 1080 screen the full width would need a height of 1350, so the box becomes
    // 1911.6 by 1080.
    if (box.height > size.height) box = engine::Size(1.77f * size.height, size.height);
    stage->setContentSize(box);
    stage->setAnchorPoint(Vec2(0.5f, 0.5f));
    stage->setPosition(Vec2(0.5f * size.width, 0.5f * size.height));
    stage_ = stage;

    const float s = kLinkSpacing * visibleWidth();
    const float d = kDotShare * s;
    parts_.clear();
    for (int i = 0; i < kParts; ++i) {
        auto part = SnakePart::create();
        auto dot = engine::Sprite::create(kDotPicture);
        const float w = dot->getContentSize().width;
        if (w > 0) dot->setScale(d / w);
        // The colour is read here once, so the layer's setColor has to come before config.
        dot->setColor(getColor());
        // The body fades towards the tail: 255 at the head, 127 at link 32. The floor of 6 would
        // matter from link 63 on.
        dot->setOpacity(static_cast<uint8_t>(std::max(255 - 4 * i, 6)));
        part->addChild(dot);
        part->setDot(dot);
        // A straight line leaving the stage's left edge, head nearest to it.
        part->setPosition(Vec2(-s * static_cast<float>(i), 0.5f * box.height));
        stage->addChild(part);
        parts_.push_back(part);
    }
    head_ = parts_.front().get();

    waypoints_.clear();
    for (const Vec2& w : kWaypoints) waypoints_.emplace_back(w.x * box.width, w.y * box.height);
    waypointIndex_ = 0;

    schedule([this](float dt) { update_snakes(dt); }, "update_snakes");
}

bool SnakeLayer::updateMove(engine::Node* node, float dt, const Vec2& target, float speed) {
    const float step = dt * speed;
    if (step <= 0) return false;
    const Vec2 gap = target - node->getPosition();
    const float distance = gap.length();
    // Past this test distance is greater than a positive step, so the division below cannot be by
    // zero.
    if (step >= distance) return true;
    node->setPosition(node->getPosition() + gap * (step / distance));
    return false;
}

void SnakeLayer::update_snakes(float dt) {
    if (!stage_ || parts_.empty() || waypoints_.empty()) return;
    float v = kHeadSpeed * stage_->getContentSize().width;
    const float bunched = kLinkSpacing * visibleWidth();
    for (size_t i = 0; i < parts_.size(); ++i) {
        SnakePart* part = parts_[i].get();
        // Saved before the link moves, because the next link reads it later in this same pass.
        part->setStartPosition(part->getPosition());
        if (i == 0) {
            // On arrival the head rests for this frame and just the index moves on, from the last
            // waypoint back to 0.
            if (updateMove(part, dt, waypoints_[static_cast<size_t>(waypointIndex_)], v))
                waypointIndex_ = (waypointIndex_ + 1) % static_cast<int>(waypoints_.size());
            continue;
        }
        const Vec2 q = parts_[i - 1]->getStartPosition();
        // The slowdown is kept for the links behind and multiplies: after three bunched links v is
        // about 0.29 of the head's speed. The next frame starts afresh.
        if ((q - part->getPosition()).length() < bunched) v *= kBunchedSlowdown;
        updateMove(part, dt, q, v);
    }
}

} // namespace game
