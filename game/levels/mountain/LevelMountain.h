#pragma once
// The mountain (id 36), the second season's last level: three dots climb a mountain range.
// The strike that leaves neither a target nor a dot does not complete the level the usual
// way; it starts the closing sequence instead: a starry sky, the logo rising from behind the
// mountain, its title blowing away as dust and the words "Bonus levels", after which the
// game scene takes over.
#include "engine/base/Ref.h"
#include "engine/scene/Sprite.h"
#include "game/gameplay/Level.h"

namespace game {

class LevelMountain : public Level {
public:
    static engine::Ref<LevelMountain> create();
    // Made and configured, ready to be hosted.
    static engine::Ref<LevelMountain> createConfigured();
    std::string getClassName() const override { return "LevelMountain"; }

    static constexpr float kEndTime = 25.6f; // seconds from the last strike to the hand-over

    void configure() override;
    void didHitTarget(Aim* aim, Player* player) override;
    bool onTouchBegan(engine::Touch* touch) override;
    void onTouchMoved(engine::Touch* touch) override;
    void onTouchEnded(engine::Touch* touch) override;

    // Shows the words that the season is not the end.
    void show_not_the_end();

    Path* getMountain() const { return mountain_; }
    Path* getTitleText() const { return titleText_; }
    engine::Sprite* getLogo() const { return logo_; }
    engine::Sprite* getMask() const { return mask_; }
    Path* getClimbPath() const { return climbPath_; }
    // Null until the closing sequence starts.
    Path* getSky() const { return sky_; }

protected:
    LevelMountain() = default;
    bool init() override;

private:
    void startClosingSequence();
    void fadeOutMusic();
    void raiseLogo();
    void blowTitleAway();

    // Owned by the scene graph; the paths are registered in the level's lists too.
    Path* mountain_ = nullptr;
    Path* titleText_ = nullptr;
    engine::Sprite* logo_ = nullptr;
    engine::Sprite* mask_ = nullptr;
    Path* climbPath_ = nullptr;
    Path* sky_ = nullptr;
};

} // namespace game
