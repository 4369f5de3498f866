#pragma once
// Asks the player to rate the game as a tiny playable level: a dot on a short path beside a
// target labelled "Rate". Striking the target opens the store page; a close button
// dismisses the question.
#include <functional>

#include "engine/scene/Label.h"
#include "game/gameplay/Level.h"
#include "game/toolkit/KeyFocus.h"
#include "game/toolkit/QxButton.h"

namespace game {

class RateLayer : public Level {
public:
    static engine::Ref<RateLayer> create();
    std::string getClassName() const override { return "RateLayer"; }

    static constexpr int kPulseTag = 111;
    static constexpr int kMessageTag = 1212;
    static constexpr engine::Color3B kTextColor{209, 193, 160};

    void configure() override;
    void didHitTarget(Aim* aim, Player* player) override;
    bool onTouchBegan(engine::Touch* touch) override;

    void onCloseButtonPress(QxButton* sender);
    void hitAim(Aim* aim);
    void switchLevelAfterPurchase();
    void showNoInternetConnection();

    void setCloseCallback(std::function<void()> cb) { closeCallback_ = std::move(cb); }
    void setSuccessCallback(std::function<void()> cb) { successCallback_ = std::move(cb); }
    bool isClosed() const { return closed_; }
    bool isConfigured() const { return configured_; }

    engine::Label* getTitle() const { return title_; }
    QxButton* getCloseButton() const { return closeButton_; }
    Player* getPlayer() const { return player_; }
    Aim* getTarget() const { return target_; }
    engine::Sprite* getFilledTarget() const { return filledTarget_; }
    Path* getPath() const { return path_; }
    engine::Label* getRateLabel() const { return rateLabel_; }
    engine::Label* getNoInternetLabel() const { return noInternetLabel_; }
    // The keys' focus: the target (Select is then the tap that launches the dot) and the
    // close button.
    KeyFocus& getFocus() { return focus_; }

protected:
    RateLayer() = default;
    bool init() override;

private:
    void successStep();

    std::function<void()> closeCallback_;
    std::function<void()> successCallback_;
    bool closed_ = false;
    bool configured_ = false;
    bool targetHit_ = false;
    KeyFocus focus_{this, 50};
    // Children (or grandchildren) of the layer; the scene graph owns them.
    engine::Label* title_ = nullptr;
    QxButton* closeButton_ = nullptr;
    Player* player_ = nullptr;
    Aim* target_ = nullptr;
    engine::Sprite* filledTarget_ = nullptr;
    Path* path_ = nullptr;
    engine::Label* rateLabel_ = nullptr;
    engine::Label* noInternetLabel_ = nullptr;
};

} // namespace game
