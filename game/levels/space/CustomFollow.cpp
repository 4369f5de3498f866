/*
 * Slides a frame's parent so that a followed node sits at a wanted offset. An anchor trails the
 * node inside the frame, and update places the parent at offset minus anchor.
 */
#include "game/levels/space/CustomFollow.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr float kFollowSnap = 0.1f;
constexpr float kOffsetSnap = 0.01f;

// One frame's share of the gap, or the whole gap once the share is too small to see.
float approach(float from, float to, float ease, float snap) {
    // The cap at 1 prevents overshoot. With ease 0.1 and snap 0.1, a gap of 10 moves by 1, and a
    // gap under 1 closes at once.
    const float step = (to - from) * std::min(ease, 1.0f);
    return std::abs(step) < snap ? to : from + step;
}
} // namespace

CustomFollow::CustomFollow(engine::Node* frame) : frame_(frame) {
    if (!frame) return;
    moved_ = frame->getParent();
    anchor_ = engine::Sprite::create();
    frame->addChild(anchor_);
}

void CustomFollow::set_following_node(engine::Node* node, float ease) {
    followed_ = node;
    followEase_ = ease;
    if (!node || !moved_ || !frame_) return;
    const float worldX = node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition()).x
                                           : node->getPositionX();
    // Starts from where the node now stands: worldX 250, parent 1200 wide and frame 1000 wide give
    // 150.
    currentOffset_ = worldX - (moved_->getContentSize().width - frame_->getContentSize().width) / 2;
}

void CustomFollow::set_offset(float target, float ease) {
    targetOffset_ = target;
    offsetEase_ = ease;
}

void CustomFollow::update(float dt) {
    (void)dt; // the eases act per frame
    if (!moved_) return;
    if (followed_ && anchor_ && followed_->getPositionX() != anchor_->getPositionX())
        anchor_->setPositionX(approach(anchor_->getPositionX(), followed_->getPositionX(), followEase_, kFollowSnap));
    if (currentOffset_ != targetOffset_)
        currentOffset_ = approach(currentOffset_, targetOffset_, offsetEase_, kOffsetSnap);
    // Offset 150 and anchor 400 put the parent at -250.
    moved_->setPositionX(currentOffset_ - (anchor_ ? anchor_->getPositionX() : 0));
}

} // namespace game
