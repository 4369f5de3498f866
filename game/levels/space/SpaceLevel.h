#pragma once
// The last level: the drops ride a small spinning spaceship at the left of a scrolling star
// field, and two targets circle a planet on the right, one of them passing behind it. Both
// struck, the game ends: the ship turns and flies off with the camera after it, a huge
// planet rises, the ship sinks into it, the logo shows, the screen darkens and the main menu
// returns. Shooting comets cross the sky throughout.
#include <vector>

#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"
#include "game/levels/space/Comet.h"
#include "game/levels/space/CustomFollow.h"

namespace game {

class SpaceLevel : public Level {
public:
    static engine::Ref<SpaceLevel> create();
    std::string getClassName() const override { return "SpaceLevel"; }

    void configure() override;
    void didHitTarget(Aim* aim, Player* player) override;
    void update(float dt) override;
    // Once both targets are struck every touch is swallowed and does nothing.
    bool onTouchBegan(engine::Touch* touch) override;
    void onTouchMoved(engine::Touch* touch) override;
    void onTouchEnded(engine::Touch* touch) override;

    void removeComet(Comet* comet);
    void change_world_speed_to(float target, float ease);

    bool getFlightOn() const { return flightOn_; }
    float getWorldSpeed() const { return worldSpeed_; }
    int getHits() const { return hits_; }
    const std::vector<engine::Ref<Comet>>& getComets() const { return comets_; }
    const std::vector<engine::Ref<Path>>& getStarStrips() const { return starStrips_; }
    engine::Sprite* getPlanet() const { return planet_; }
    engine::Sprite* getLastPlanet() const { return lastPlanet_; }
    engine::Sprite* getSky() const { return sky_; }
    engine::Sprite* getLogo() const { return logo_; }
    engine::Sprite* getCover() const { return cover_; }
    CustomFollow* getCamera() const { return camera_.get(); }
    Path* getShip() const { return ship_; }
    Player* getFireDrop() const { return fireDrop_; }
    bool getEnginesOn() const { return enginesOn_; }

protected:
    SpaceLevel() = default;
    bool init() override;

private:
    void layStars();
    void addTargets();
    void addShip();
    void maybeLaunchComet();
    void emitExhaust();
    void startFinale();
    void arrive();
    void closeGame();
    // Ten volume steps 0.3 s apart from the music's volume now, ending on last.
    void rampMusic(float perStep, float last);

    bool flightOn_ = false;
    float worldSpeed_ = 0;
    float targetSpeed_ = 0;
    float speedEase_ = 0;
    int hits_ = 0;
    std::vector<engine::Ref<Comet>> comets_;
    std::vector<engine::Ref<Path>> starStrips_;
    // Children of the level or of its frame.
    engine::Sprite* planet_ = nullptr;
    engine::Sprite* lastPlanet_ = nullptr;
    engine::Sprite* sky_ = nullptr;
    engine::Sprite* logo_ = nullptr;
    engine::Sprite* cover_ = nullptr;
    engine::Ref<CustomFollow> camera_;
    Path* ship_ = nullptr;
    Player* fireDrop_ = nullptr;
    bool enginesOn_ = false;
    float exhaustTimer_ = 0;
};

} // namespace game
