#pragma once
// The base of every playable level: its players, aims and paths, a tap that launches the
// armed players, the per-frame loop of flights, strikes, misses and lit dots, slow motion,
// and the outcome reported to the level's delegate. Levels override configure() to build.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Touch.h"
#include "game/frame/VellLayer.h"
#include "game/gameplay/Aim.h"
#include "game/gameplay/LevelDelegate.h"
#include "game/gameplay/Path.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/QxGesture.h"

namespace game {

class Level : public VellLayer {
public:
    static engine::Ref<Level> create();
    std::string getClassName() const override { return "Level"; }
    ~Level() override;

    static constexpr int kLightTag = 11;
    static constexpr int kStageFrameZOrder = 10;
    static constexpr int kLaunchedZOrder = 999;
    static constexpr int kHitSoundCount = 8;
    // The tag a game scene gives the level it hosts.
    static constexpr int kHostedLevelTag = 1;

    // Background, the 16:9 stage frame, the gesture and the per-frame loop. Levels call it first.
    virtual void configure();
    virtual void didHitTarget(Aim* aim, Player* player);
    virtual void playerSwingOutsideScene(Player* player);

    virtual int getSwitchActivePlayers() const { return switchActivePlayers_; }
    virtual void setSwitchActivePlayers(int n) { switchActivePlayers_ = n; }
    // Made on first use, bound to this level.
    virtual QxGesture* getGesture();
    // Takes ownership.
    virtual void setGesture(QxGesture* gesture) { gesture_.reset(gesture); }
    virtual std::vector<engine::Ref<Player>> getPlayers() const { return players_; }
    virtual void setPlayers(const std::vector<engine::Ref<Player>>& v) { players_ = v; }
    virtual std::vector<engine::Ref<Aim>> getAims() const { return aims_; }
    virtual void setAims(const std::vector<engine::Ref<Aim>>& v) { aims_ = v; }
    virtual std::vector<engine::Ref<Path>> getPaths() const { return paths_; }
    virtual void setPaths(const std::vector<engine::Ref<Path>>& v) { paths_ = v; }
    virtual std::vector<engine::Ref<engine::Sprite>> getLevel_elements() const { return levelElements_; }
    virtual void setLevel_elements(const std::vector<engine::Ref<engine::Sprite>>& v) { levelElements_ = v; }
    virtual bool getHitAllTargets() const { return hitAllTargets_; }
    virtual void setHitAllTargets(bool v) { hitAllTargets_ = v; }
    virtual bool getDisableGameOver() const { return disableGameOver_; }
    virtual void setDisableGameOver(bool v) { disableGameOver_ = v; }
    virtual LevelDelegate* getLevelDelegate() const { return delegate_; }
    virtual void setLevelDelegate(LevelDelegate* d) { delegate_ = d; }
    virtual bool getEnableSlowmotion() const { return enableSlowmotion_; }
    virtual void setEnableSlowmotion(bool v) { enableSlowmotion_ = v; }

    // Registering, in creation order (the lists above are copies).
    void addPlayer(Player* p) { players_.emplace_back(p); }
    void addAim(Aim* a) { aims_.emplace_back(a); }
    void addPath(Path* p) { paths_.emplace_back(p); }
    void addLevelElement(engine::Sprite* s) { levelElements_.emplace_back(s); }
    void removePlayer(Player* p);
    void removeAim(Aim* a);

    // Hooks set by level code. They may clear themselves while running.
    std::function<bool()> slowMotionOverride;
    std::function<void(Aim*, Player*)> hitTargetCallback;
    std::function<void(Player*)> launchCallback;
    bool useCustomAimHitEffect = false;
    std::function<void(Aim*)> aimHitEffectCallback;

    // The 16:9 play area (made by configure); null before.
    engine::Sprite* getStageFrame() const { return stageFrame_; }
    float getPlayerWidth() const;
    engine::Size getPlayerSize() const;
    int getHitSoundCounter() const { return hitSoundCounter_; }
    bool getLostSoundPlayed() const { return lostSoundPlayed_; }

    static bool circlesIntersect(float x1, float y1, float r1, float x2, float y2, float r2);

    // The touch handlers the gesture calls; levels may override them.
    virtual bool onTouchBegan(engine::Touch* touch);
    virtual void onTouchMoved(engine::Touch* touch);
    virtual void onTouchEnded(engine::Touch* touch);

    void update(float dt) override;
    void updateSlowMotion(float dt);

    // The level of the running scene (entered and not yet left): the one a game scene hosts
    // when there is one, else the latest to enter; null when none runs.
    static Level* getCurrent();
    void onEnter() override;
    void onExit() override;

protected:
    Level() = default;
    bool init() override;

    // The next hit sound of the attempt, as a strike plays it.
    void playHitSound();
    void emitDust(Player* player);
    void lightDots();
    void lightDotsOf(Player* player, Path* path, bool list);

private:
    void launch(Player* player);
    bool strike(Player* player);

    int switchActivePlayers_ = 1;
    std::unique_ptr<QxGesture> gesture_;
    std::vector<engine::Ref<Player>> players_;
    std::vector<engine::Ref<Aim>> aims_;
    std::vector<engine::Ref<Path>> paths_;
    std::vector<engine::Ref<engine::Sprite>> levelElements_;
    bool hitAllTargets_ = false;
    bool disableGameOver_ = false;
    LevelDelegate* delegate_ = nullptr; // not owned
    bool enableSlowmotion_ = true;

    engine::Sprite* stageFrame_ = nullptr; // a child of the level
    int hitSoundCounter_ = 0;
    bool lostSoundPlayed_ = false;
};

} // namespace game
