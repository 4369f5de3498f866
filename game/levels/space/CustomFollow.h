#pragma once
// The finale's camera: it slides a layer sideways so that a followed node stays at a chosen
// offset on the screen. Both the following and the offset close a share of their gap each
// frame, so the camera catches up softly. Driven by its level's frame, not by the engine.
#include "engine/base/Ref.h"
#include "engine/scene/Sprite.h"

namespace game {

class CustomFollow : public engine::RefCounted {
public:
    // Moves frame's parent; the anchor that trails the followed node is added to frame.
    explicit CustomFollow(engine::Node* frame);

    void set_following_node(engine::Node* node, float ease);
    void set_offset(float target, float ease);
    void update(float dt);

    engine::Sprite* getAnchor() const { return anchor_; }
    engine::Node* getFollowedNode() const { return followed_; }
    engine::Node* getMovedNode() const { return moved_; }
    float getCurrentOffset() const { return currentOffset_; }
    float getTargetOffset() const { return targetOffset_; }

private:
    // Held: the camera may outlive a frame that is torn down first.
    engine::Ref<engine::Sprite> anchor_;
    engine::Ref<engine::Node> followed_;
    // Not held: the moved node is the level that owns this camera, and holding it would be a
    // cycle that keeps the whole level alive after its scene has gone.
    engine::Node* moved_ = nullptr;
    engine::Ref<engine::Node> frame_;
    float currentOffset_ = 0;
    float targetOffset_ = 0;
    float offsetEase_ = 0.1f;
    float followEase_ = 0.1f;
};

} // namespace game
