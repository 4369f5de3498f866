#pragma once
// The beetle: a sprite that draws itself from dotted shapes (six legs, two feelers and its
// back) and, once woken, crawls from waypoint to waypoint, turning to face where it goes.
// Told to stop, it glides on while its speed runs out.
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Sprite.h"
#include "game/gameplay/Path.h"

namespace game {

class LevelBug : public engine::Sprite {
public:
    static constexpr engine::Color3B kDotColor{255, 127, 0};
    // Speed lost each frame while stopping, points per second.
    static constexpr float kBrake = 100;

    static engine::Ref<LevelBug> create();
    std::string getClassName() const override { return "LevelBug"; }

    virtual std::vector<engine::Ref<engine::Node>> getMovingParts() const { return movingParts_; }
    virtual Path* getLongLeg() const { return longLeg_; }
    virtual Path* getLongLegMirrored() const { return longLegMirrored_; }
    virtual Path* getLongerLegMirrored() const { return longerLegMirrored_; }
    virtual Path* getLongerLeg() const { return longerLeg_; }
    virtual Path* getCenterLegMirrored() const { return centerLegMirrored_; }
    virtual Path* getCenterLeg() const { return centerLeg_; }
    virtual engine::Sprite* getCarrier() const { return carrier_; }
    virtual Path* getLeftFeeler() const { return leftFeeler_; }
    virtual Path* getRightFeeler() const { return rightFeeler_; }
    virtual Path* getBody() const { return body_; }
    virtual std::vector<engine::Vec2> getWaypoints() const { return waypoints_; }
    virtual void setWaypoints(const std::vector<engine::Vec2>& w) { waypoints_ = w; }
    virtual int getWaypointIndex() const { return waypointIndex_; }
    virtual void setWaypointIndex(int i) { waypointIndex_ = i; }
    virtual float getSpeed() const { return speed_; }
    virtual void setSpeed(float s) { speed_ = s; }
    virtual bool getStopping() const { return stopping_; }
    virtual void setStopping(bool s) { stopping_ = s; }

    // Builds the drawing inside the beetle's texture rectangle, legs scuttling.
    void configure();
    // Legs and body jitter (on), or stand still at rest (off).
    void animate(bool on);
    // One step of the crawl; scheduled every frame once the beetle wakes.
    void updateBug(float dt);
    // Steps towards target by dt × speed, landing on it when it is within the step (true).
    bool updateMove(float dt, const engine::Vec2& target, float speed);
    // Turns towards targetAngle by the gap × dt × factor², which overshoots a little at
    // large factors and settles.
    void updateRotate(float dt, float targetAngle, float factor);

    // The beetle's shapes in the order the level registers them: the feelers, the legs
    // (long, mirrored long, longer, mirrored longer, centre, mirrored centre), the body.
    std::vector<Path*> getShapes() const;

protected:
    LevelBug() = default;

private:
    Path* addPart(const char* shape, engine::Vec2 anchor, engine::Vec2 at, bool mirrored);

    std::vector<engine::Ref<engine::Node>> movingParts_;
    // All children of the drawing; the level registers them as paths.
    Path* longLeg_ = nullptr;
    Path* longLegMirrored_ = nullptr;
    Path* longerLegMirrored_ = nullptr;
    Path* longerLeg_ = nullptr;
    Path* centerLegMirrored_ = nullptr;
    Path* centerLeg_ = nullptr;
    engine::Sprite* carrier_ = nullptr; // a child of the beetle
    Path* leftFeeler_ = nullptr;
    Path* rightFeeler_ = nullptr;
    Path* body_ = nullptr;
    Path* frameShape_ = nullptr; // the hidden whole beetle the parts stand on
    std::vector<engine::Vec2> waypoints_;
    int waypointIndex_ = 0;
    float speed_ = 0;
    bool stopping_ = false;
};

} // namespace game
