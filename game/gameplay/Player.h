#pragma once
// The dot the user shoots: a small teardrop that walks a path while spinning and, once
// launched, flies straight on in the direction it faces. The node is an invisible sprite of
// the player's size; the body (and, for fire drops, a white overlay) is what is seen.
#include <vector>

#include "engine/scene/Sprite.h"

namespace game {

class Path;

namespace PLAYER {
// A role tag for level code; the game's own rules never read it.
enum TYPE { NORMAL = 0, LEADER = 1, FOLLOWER = 2 };
} // namespace PLAYER

class Player : public engine::Sprite {
public:
    static constexpr int kDrop = 0;
    static constexpr int kFireDrop = 1;
    static constexpr int kFlightTag = 1;
    static constexpr int kFlashTag = 40;
    static constexpr engine::Color3B kActiveColor{146, 211, 245};
    static constexpr engine::Color3B kInactiveColor{172, 146, 111};

    static engine::Ref<Player> createWithSize(const engine::Size& size);
    static engine::Ref<Player> createWithSize(const engine::Size& size, int type);
    std::string getClassName() const override { return "Player"; }

    virtual int getType() const { return type_; }
    virtual void setType(int t) { type_ = t; }
    virtual bool getStopMove() const { return stopMove_; }
    virtual void setStopMove(bool v) { stopMove_ = v; }
    virtual bool getRotationReverse() const { return rotationReverse_; }
    virtual void setRotationReverse(bool v) { rotationReverse_ = v; }
    virtual bool getInstantJumpOnPathEnd() const { return instantJumpOnPathEnd_; }
    virtual void setInstantJumpOnPathEnd(bool v) { instantJumpOnPathEnd_ = v; }
    virtual bool getPathCycleRound() const { return pathCycleRound_; }
    virtual void setPathCycleRound(bool v) { pathCycleRound_ = v; }
    virtual bool getPathStepDown() const { return pathStepDown_; }
    virtual void setPathStepDown(bool v) { pathStepDown_ = v; }
    virtual bool getPathStepUp() const { return pathStepUp_; }
    virtual void setPathStepUp(bool v) { pathStepUp_ = v; }
    virtual bool getMustShootIfActive() const { return mustShootIfActive_; }
    virtual void setMustShootIfActive(bool v) { mustShootIfActive_ = v; }
    // Whether a tap launches this player now: armed, standing, and able to strike.
    bool canLaunch() const { return getIsActive() && !getSwing() && getCanHitAim() && getMustShootIfActive(); }
    virtual bool getHitAim() const { return hitAim_; }
    virtual void setHitAim(bool v) { hitAim_ = v; }
    virtual bool getIsActive() const { return isActive_; }
    virtual void setIsActive(bool v) { isActive_ = v; }
    virtual bool getCanHitAim() const { return canHitAim_; }
    virtual void setCanHitAim(bool v) { canHitAim_ = v; }
    virtual bool getSwing() const { return swing_; }
    virtual void setSwing(bool v) { swing_ = v; }
    virtual float getPathStep() const { return pathStep_; }
    virtual void setPathStep(float v) { pathStep_ = v; }
    virtual Path* getPath() const { return path_; }
    virtual void setPath(Path* p) { path_ = p; }
    virtual Path* getTailPath() const { return tailPath_; }
    virtual void setTailPath(Path* p) { tailPath_ = p; }
    virtual std::vector<Path*> getTailPaths() const { return tailPaths_; }
    virtual void setTailPaths(const std::vector<Path*>& v) { tailPaths_ = v; }
    // Made on first use.
    virtual engine::Sprite* getBody();
    virtual void setBody(engine::Sprite* s) { body_ = s; }
    // Made on first use, hidden.
    virtual engine::Sprite* getWhiteBody();
    virtual void setWhiteBody(engine::Sprite* s) { whiteBody_ = s; }
    virtual bool getAutoRotate() const { return autoRotate_; }
    virtual void setAutoRotate(bool v) { autoRotate_ = v; }
    virtual engine::Vec2 getdestPoint() const { return destPoint_; }
    virtual void setdestPoint(const engine::Vec2& v) { destPoint_ = v; }
    virtual int getPathStepIndex() const { return pathStepIndex_; }
    virtual void setPathStepIndex(int v) { pathStepIndex_ = v; }
    virtual float getSpeedScale() const { return speedScale_; }
    virtual void setSpeedScale(float v) { speedScale_ = v; }
    virtual float getRotationScale() const { return rotationScale_; }
    virtual void setRotationScale(float v) { rotationScale_ = v; }
    virtual bool getIsMovingInUpdate() const { return isMovingInUpdate_; }
    virtual void setIsMovingInUpdate(bool v) { isMovingInUpdate_ = v; }
    virtual engine::Vec2 getMoveInUpdateDirection() const { return moveInUpdateDirection_; }
    virtual void setMoveInUpdateDirection(const engine::Vec2& v) { moveInUpdateDirection_ = v; }
    virtual bool getIsLastFlying() const { return isLastFlying_; }
    virtual void setIsLastFlying(bool v) { isLastFlying_ = v; }
    virtual float getFlyTime() const { return flyTime_; }
    virtual void setFlyTime(float v) { flyTime_ = v; }
    virtual float getFlySpeed() const { return flySpeed_; }
    virtual void setFlySpeed(float v) { flySpeed_ = v; }
    virtual bool getReachedMinSlowMotion() const { return reachedMinSlowMotion_; }
    virtual void setReachedMinSlowMotion(bool v) { reachedMinSlowMotion_ = v; }
    virtual bool getEnableSlomotion() const { return enableSlomotion_; }
    virtual void setEnableSlomotion(bool v) { enableSlomotion_ = v; }
    virtual float getTailLightTimeScale() const { return tailLightTimeScale_; }
    virtual void setTailLightTimeScale(float v) { tailLightTimeScale_ = v; }
    virtual bool getTailOnlyForMyPath() const { return tailOnlyForMyPath_; }
    virtual void setTailOnlyForMyPath(bool v) { tailOnlyForMyPath_ = v; }
    virtual float getTailFindScale() const { return tailFindScale_; }
    virtual void setTailFindScale(float v) { tailFindScale_ = v; }
    virtual engine::Color3B getActiveColor() const { return activeColor_; }
    virtual void setActiveColor(const engine::Color3B& c) { activeColor_ = c; }
    virtual float getDotTailDelta() const { return dotTailDelta_; }
    virtual void setDotTailDelta(float v) { dotTailDelta_ = v; }
    virtual PLAYER::TYPE getPtype() const { return ptype_; }
    virtual void setPtype(PLAYER::TYPE t) { ptype_ = t; }
    virtual bool getDisableTail() const { return disableTail_; }
    virtual void setDisableTail(bool v) { disableTail_ = v; }
    virtual float getDustDropTime() const { return dustDropTime_; }
    virtual void setDustDropTime(float v) { dustDropTime_ = v; }
    virtual float getLastDropDustH() const { return lastDropDustH_; }
    virtual void setLastDropDustH(float v) { lastDropDustH_ = v; }
    virtual bool getLastDropDustDirUp() const { return lastDropDustDirUp_; }
    virtual void setLastDropDustDirUp(bool v) { lastDropDustDirUp_ = v; }

    // Arms or disarms the player and recolours it.
    void setActive(bool active);
    // Fire drops flash white on a strike.
    void animateHit();
    // Shape paths only: places the player on a point of its path (ignored out of range).
    void setPositionAtPathPoint(int index);
    // Moves towards target by dt × speed points, landing on it rather than passing it.
    void updateMove(float dt, const engine::Vec2& target, float speed);
    // Seconds a launch takes to cross the screen's diagonal.
    float getFlightDuration() const { return type_ == kFireDrop ? 1.0f : 0.8f; }

    void update(float dt) override;

protected:
    Player() = default;

private:
    void walkShape(float dt);
    engine::Sprite* makeBodySprite(const char* picture, int z);

    int type_ = kDrop;
    bool stopMove_ = false;
    bool rotationReverse_ = false;
    bool instantJumpOnPathEnd_ = false;
    bool pathCycleRound_ = false;
    bool pathStepDown_ = false;
    bool pathStepUp_ = false;
    bool mustShootIfActive_ = true;
    bool hitAim_ = false;
    bool isActive_ = false;
    bool canHitAim_ = true;
    bool swing_ = false;
    float pathStep_ = 0;
    // Paths are owned by the level's scene graph; a player only walks them.
    Path* path_ = nullptr;
    Path* tailPath_ = nullptr;
    std::vector<Path*> tailPaths_;
    engine::Sprite* body_ = nullptr;      // a child of the player
    engine::Sprite* whiteBody_ = nullptr; // a child of the player
    // With high contrast, the ring that marks an armed drop by its shape as well as its
    // colour (a child of the player, made on first need).
    engine::Sprite* armedMark_ = nullptr;
    void showArmedMark(bool shown);
    bool autoRotate_ = true;
    engine::Vec2 destPoint_;
    int pathStepIndex_ = 0;
    float speedScale_ = 1.0f;
    float rotationScale_ = 1.0f;
    bool isMovingInUpdate_ = true;
    engine::Vec2 moveInUpdateDirection_;
    bool isLastFlying_ = false;
    float flyTime_ = 0;
    float flySpeed_ = 3000;
    bool reachedMinSlowMotion_ = false;
    bool enableSlomotion_ = false;
    float tailLightTimeScale_ = 1.0f;
    bool tailOnlyForMyPath_ = false;
    float tailFindScale_ = 0.5f;
    engine::Color3B activeColor_ = kActiveColor;
    float dotTailDelta_ = 0;
    PLAYER::TYPE ptype_ = PLAYER::NORMAL;
    bool disableTail_ = false;
    float dustDropTime_ = 0;
    float lastDropDustH_ = 0;
    bool lastDropDustDirUp_ = true;
};

} // namespace game
