#pragma once
// A target: a green ring that players must strike. The node is an invisible sprite sized to
// the aim; the ring is its child. An aim may swing or circle round a centre, or stick to
// another node.
#include "engine/scene/Sprite.h"

namespace game {

class Aim : public engine::Sprite {
public:
    static constexpr engine::Color3B kRingColor{159, 233, 16};

    // size: the aim's diameter (reduced on squarer screens).
    static engine::Ref<Aim> createWithRadius(float size);
    std::string getClassName() const override { return "Aim"; }

    virtual engine::Sprite* getBody();
    virtual void setBody(engine::Sprite* s) { body_ = s; }
    virtual float getAngleFrom() const { return angleFrom_; }
    virtual void setAngleFrom(float v) { angleFrom_ = v; }
    virtual float getAngleTo() const { return angleTo_; }
    virtual void setAngleTo(float v) { angleTo_ = v; }
    virtual float getMoveAround() const { return moveAround_; }
    virtual void setMoveAround(float v) { moveAround_ = v; }
    virtual float getMoveAroundStep() const { return moveAroundStep_; }
    virtual void setMoveAroundStep(float v) { moveAroundStep_ = v; }
    virtual bool getMoveAroundDirUp() const { return moveAroundDirUp_; }
    virtual void setMoveAroundDirUp(bool v) { moveAroundDirUp_ = v; }
    virtual bool getMoveArroundLoop() const { return moveArroundLoop_; }
    virtual void setMoveArroundLoop(bool v) { moveArroundLoop_ = v; }
    virtual float getMoveAroundSpeed() const { return moveAroundSpeed_; }
    virtual void setMoveAroundSpeed(float v) { moveAroundSpeed_ = v; }
    virtual float getMoveAroundRadius() const { return moveAroundRadius_; }
    virtual void setMoveAroundRadius(float v) { moveAroundRadius_ = v; }
    virtual engine::Vec2 getMoveAroundCenter() const { return moveAroundCenter_; }
    virtual void setMoveAroundCenter(const engine::Vec2& v) { moveAroundCenter_ = v; }
    virtual bool getActive() const { return active_; }
    virtual void setActive(bool v) { active_ = v; }
    virtual engine::Node* getFallowSceneNode() const { return fallowSceneNode_; }
    virtual void setFallowSceneNode(engine::Node* n) { fallowSceneNode_ = n; }

    // Swings between the two angles (or circles, with the loop flag) round centre.
    void setMoveAround(float angleFrom, float angleTo, float speed, float radius, const engine::Vec2& centre);
    // Copies the node's world position every frame.
    void fallowSceneNode(engine::Node* node);
    // The filled ring pops up while the aim shrinks away.
    void runHitAnimation();

    void update(float dt) override;
    void cleanup() override;

protected:
    Aim() = default;

private:
    engine::Sprite* body_ = nullptr; // a child of the aim
    float angleFrom_ = 0;
    float angleTo_ = 0;
    float moveAround_ = 0;
    float moveAroundStep_ = 0;
    bool moveAroundDirUp_ = true;
    bool moveArroundLoop_ = false;
    float moveAroundSpeed_ = 10;
    float moveAroundRadius_ = 100;
    engine::Vec2 moveAroundCenter_;
    bool active_ = true;
    // Held so a followed node removed first cannot leave the aim reading freed memory;
    // dropped on clean-up so that following an ancestor does not keep both alive.
    engine::Ref<engine::Node> fallowSceneNode_;
};

} // namespace game
