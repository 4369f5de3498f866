#pragma once
// The screen a level is played in. It adds the pause button, the pause bar, the slow-motion
// glow and, once, the rating level around the level, and turns the level's outcomes into
// what follows: the next level, a restart, a finale's hand-over or the offer to rate.
#include "engine/core/Touch.h"
#include "game/frame/VellLayer.h"
#include "game/gameplay/LevelDelegate.h"
#include "game/toolkit/KeyFocus.h"
#include "game/toolkit/LumButton.h"

namespace game {

class Level;
class PauseLayer;
class RateLayer;
class KeyFocus;
class SlowMotionLayer;

class GameScene : public VellLayer, public LevelDelegate {
public:
    static engine::Ref<GameScene> create();
    ~GameScene() override;
    std::string getClassName() const override { return "GameScene"; }

    static constexpr int kLevelZOrder = 1;
    static constexpr int kLevelTag = 1;
    static constexpr int kPauseZOrder = 2;
    static constexpr int kPauseButtonTag = 0;
    static constexpr int kSlowMotionZOrder = 105;
    static constexpr int kRateZOrder = 150;
    // The first level index after which the rating level is offered.
    static constexpr int kRateOfferIndex = 33;
    static constexpr float kPausedLevelScale = 0.9f;

    void playerSwingOutsideScene(Level* level, Player* player) override;
    void didHitAllTargets(Level* level) override;
    void didFinishedLastLevel(Level* level) override;
    void didFinishedLastLevelStart(Level* level) override;

    virtual Level* getLevel() const { return level_; }
    virtual void setLevel(Level* level);
    virtual SlowMotionLayer* getSlomotionLayer() const { return slowMotionLayer_; }
    virtual void setSlomotionLayer(SlowMotionLayer* layer);
    // Made on first call.
    virtual PauseLayer* getPause();
    virtual void setPause(PauseLayer* pause);

    void assignLevel(Level* level);
    // Made on first call, hidden until the offer.
    RateLayer* getRateLayer();
    RateLayer* peekRateLayer() const { return rateLayer_; }
    LumButton* getPauseButton() const { return pauseButton_; }

    void onPauseShow(bool shown, bool animated);
    void setAchievementByLevel();
    void onRateCloseButtonPress();
    void onRateSuccess();
    void onKeyPressed(engine::KeyCode key);
    void onKeyReleased(engine::KeyCode key);
    // The focus the keys move now, or null (in play).
    KeyFocus* keyFocus();
    // Scanning: for one step at the start of each attempt the frame rests on the pause
    // button, and the switch opens the pause bar.
    KeyFocus& getPauseOffer() { return pauseOffer_; }

    // The game scene of the running scene, or null.
    static GameScene* getRunning();

protected:
    GameScene() = default;
    bool init() override;

private:
    void backToMenu();
    void togglePause();
    void whitenLevel(Level* level);
    void retirePauseButton();
    void startFinaleMusicRamp();

    // The level is a child of the scene; the handle keeps it while the pause bar swaps it.
    engine::Ref<Level> level_;
    engine::Ref<SlowMotionLayer> slowMotionLayer_;
    engine::Ref<PauseLayer> pause_;
    engine::Ref<RateLayer> rateLayer_;
    LumButton* pauseButton_ = nullptr; // a child of the scene
    // Set once the player chose the menu: an outcome of a shot still in flight then keeps
    // its bookkeeping but no longer takes the game elsewhere.
    bool leavingForMenu_ = false;
    KeyFocus pauseOffer_{this, kPauseZOrder + 1};
};

} // namespace game
