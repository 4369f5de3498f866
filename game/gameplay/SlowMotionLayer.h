#pragma once
// The dark glow at the screen's edges while time runs slow; the game scene keeps one above
// its level.
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace game {

class SlowMotionLayer : public engine::Layer {
public:
    static engine::Ref<SlowMotionLayer> create();
    std::string getClassName() const override { return "SlowMotionLayer"; }

    virtual engine::Sprite* getGlowSprite() const { return glowSprite_; }
    virtual void setGlowSprite(engine::Sprite* s) { glowSprite_ = s; }
    virtual engine::Sprite* getTopGlow() const { return topGlow_; }
    virtual void setTopGlow(engine::Sprite* s) { topGlow_ = s; }
    virtual engine::Sprite* getBottomGlow() const { return bottomGlow_; }
    virtual void setBottomGlow(engine::Sprite* s) { bottomGlow_ = s; }
    virtual engine::Sprite* getLeftGlow() const { return leftGlow_; }
    virtual void setLeftGlow(engine::Sprite* s) { leftGlow_ = s; }
    virtual engine::Sprite* getRightGlow() const { return rightGlow_; }
    virtual void setRightGlow(engine::Sprite* s) { rightGlow_ = s; }

    // The glow's opacity, limited to 0..255 (fraction dropped).
    void setAlpha(float value);

    // The layer of the running game scene (the one last entered and not yet left), or null.
    static SlowMotionLayer* getCurrent();
    void onEnter() override;
    void onExit() override;

protected:
    SlowMotionLayer() = default;
    bool init() override;

private:
    // Children of the layer; the child list owns them.
    engine::Sprite* glowSprite_ = nullptr;
    engine::Sprite* topGlow_ = nullptr;
    engine::Sprite* bottomGlow_ = nullptr;
    engine::Sprite* leftGlow_ = nullptr;
    engine::Sprite* rightGlow_ = nullptr;
};

} // namespace game
