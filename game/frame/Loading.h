#pragma once
// The loading screen: the logo on the dark ground, uncovered, whitened and faded out
// before the first real screen takes over.
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/frame/VellLayer.h"

namespace game {

class Loading : public VellLayer {
public:
    static constexpr int kTag = 1;
    static engine::Ref<Loading> create();
    // A new scene whose only child is a Loading layer with tag 1.
    static engine::Ref<engine::Scene> createScene();
    std::string getClassName() const override { return "Loading"; }

    virtual engine::Sprite* getLogo() const { return logo_; }
    virtual void setLogo(engine::Sprite* logo) { logo_ = logo; }

protected:
    Loading() = default;
    bool init() override;

private:
    engine::Sprite* logo_ = nullptr; // a child of the layer
};

} // namespace game
