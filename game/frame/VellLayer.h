#pragma once
// The base of every screen and every level: a dark backdrop behind everything and a fade
// cover in front of everything, both made on first use. Every change of screen fades the
// cover; the engine's own transitions are never used.
#include <functional>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace game {

class VellLayer : public engine::Layer {
public:
    static engine::Ref<VellLayer> create();
    std::string getClassName() const override { return "VellLayer"; }

    static constexpr engine::Color3B kColor{30, 35, 45};
    static constexpr int kFadeZOrder = 100;

    virtual engine::Sprite* getBackground() const { return background_; }
    virtual void setBackground(engine::Sprite* sprite) { background_ = sprite; }
    virtual engine::Sprite* getFadeBackground() const { return fadeBackground_; }
    virtual void setFadeBackground(engine::Sprite* sprite) { fadeBackground_ = sprite; }

    // The creating getters.
    engine::Sprite* getBackground();
    engine::Sprite* getFadeBackground();

    // Uncovers the layer: the cover fades to 0 over duration, then after delay it hides
    // and the callback (may be empty) runs. resetOpaque starts the cover from 255.
    void fadeIn(float duration, float delay, std::function<void()> callback, bool resetOpaque);
    // Covers the layer: the cover shows and fades to 255, then after delay the callback
    // runs. resetTransparent starts the cover from 0.
    void fadeOut(float duration, float delay, std::function<void()> callback, bool resetTransparent);

protected:
    VellLayer() = default;
    bool init() override;

private:
    // Children of the layer; the layer's child list owns them.
    engine::Sprite* background_ = nullptr;
    engine::Sprite* fadeBackground_ = nullptr;
};

} // namespace game
