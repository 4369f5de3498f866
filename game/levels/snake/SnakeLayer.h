#pragma once
// One snake: a layer over the whole screen whose 33 links slither round a loop of waypoints.
// The head walks from waypoint to waypoint; every other link chases the spot where the link
// ahead of it stood when the frame began, and a bunched-up stretch slows the links behind
// it, so the body stretches and gathers like a crawling snake.
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/levels/snake/SnakePart.h"

namespace game {

class SnakeLayer : public engine::Layer {
public:
    static constexpr int kParts = 33;
    static constexpr engine::Color3B kDefaultColor{112, 91, 68};

    static engine::Ref<SnakeLayer> create();
    std::string getClassName() const override { return "SnakeLayer"; }

    virtual std::vector<engine::Ref<SnakePart>> getParts() const { return parts_; }
    virtual engine::Sprite* getStage() const { return stage_; }
    virtual std::vector<engine::Vec2> getWaypoints() const { return waypoints_; }
    virtual void setWaypoints(const std::vector<engine::Vec2>& w) { waypoints_ = w; }
    virtual int getWaypointIndex() const { return waypointIndex_; }
    virtual void setWaypointIndex(int i) { waypointIndex_ = i; }
    virtual SnakePart* getHead() const { return head_; }

    // Lays the stage and the links, dotted in the layer's colour, and starts the crawl.
    void config();
    // One step of every link; runs every frame once configured.
    void update_snakes(float dt);
    // Steps node towards target by dt × speed. A target within one step counts as reached
    // (true) and the node stays where it is, so the head turns without landing on it.
    static bool updateMove(engine::Node* node, float dt, const engine::Vec2& target, float speed);

protected:
    SnakeLayer() = default;
    bool init() override;

private:
    std::vector<engine::Ref<SnakePart>> parts_;
    engine::Sprite* stage_ = nullptr; // a child of the layer
    std::vector<engine::Vec2> waypoints_;
    int waypointIndex_ = 0;
    SnakePart* head_ = nullptr; // parts_[0]
};

} // namespace game
