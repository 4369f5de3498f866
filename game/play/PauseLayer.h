#pragma once
// The in-game pause bar: a dark strip that slides up from the bottom while the screen behind
// dims. It carries the menu, rate and sound buttons and, at its ends, arrows that step to the
// previous or next unlocked level without leaving the game scene.
#include <functional>
#include <memory>

#include "engine/scene/Label.h"
#include "game/frame/VellLayer.h"
#include "game/toolkit/KeyFocus.h"
#include "game/toolkit/LumButton.h"

namespace engine {
struct Touch;
}

namespace game {

class QxGesture;

class PauseLayer : public VellLayer {
public:
    using ShowCallback = std::function<void(bool shown, bool animated)>;

    static engine::Ref<PauseLayer> create();
    ~PauseLayer() override;
    std::string getClassName() const override { return "PauseLayer"; }

    static constexpr int kMoveTag = 1;
    static constexpr int kMessageTag = 11122;
    static constexpr float kMoveTime = 0.35f;
    static constexpr uint8_t kDimmedArrowOpacity = 30;

    virtual engine::Sprite* getBar() const { return bar_; }
    virtual void setBar(engine::Sprite* bar) { bar_ = bar; }
    virtual bool getActive() const { return active_; }
    virtual void setActive(bool active) { active_ = active; }
    virtual QxGesture* getGesture() const { return gesture_.get(); }
    virtual void setGesture(QxGesture* gesture);
    virtual LumButton* getMenuButton() const { return menuButton_; }
    virtual void setMenuButton(LumButton* button) { menuButton_ = button; }
    virtual LumButton* getLeftArrow() const { return leftArrow_; }
    virtual void setLeftArrow(LumButton* button) { leftArrow_ = button; }
    virtual LumButton* getRightArrow() const { return rightArrow_; }
    virtual void setRightArrow(LumButton* button) { rightArrow_ = button; }
    virtual LumButton* getRateButton() const { return rateButton_; }
    virtual void setRateButton(LumButton* button) { rateButton_ = button; }

    // The creating getters.
    engine::Sprite* getBar();
    LumButton* getMenuButton();
    QxGesture* getGesture();
    LumButton* getSoundButton() const { return soundButton_; }
    engine::Label* getNoInternetLabel() const { return noInternetLabel_; }
    float getBarHeight() const;
    // True while the bar slides; requests then are ignored.
    bool isMoving() const;

    void show(bool shown, bool animated);
    void refreshLevelArrowState();
    void showNoInternetConnection();
    void setShowCallback(ShowCallback cb) { showCallback_ = std::move(cb); }

    bool onTouchBegan(engine::Touch* touch);
    // The keys' focus on the bar's buttons, in play while the bar is open.
    KeyFocus& getFocus() { return focus_; }

protected:
    PauseLayer() = default;
    bool init() override;

private:
    void onRateButtonPress();
    void onSoundButtonPress();
    LumButton* makeBarButton(LUMBUTTON::TYPE type, const char* picture, float x);

    // Children of the layer or of the bar; the scene graph owns them.
    engine::Sprite* bar_ = nullptr;
    bool active_ = false;
    std::unique_ptr<QxGesture> gesture_;
    LumButton* menuButton_ = nullptr;
    LumButton* leftArrow_ = nullptr;
    LumButton* rightArrow_ = nullptr;
    LumButton* rateButton_ = nullptr;
    LumButton* soundButton_ = nullptr;
    engine::Label* noInternetLabel_ = nullptr;
    ShowCallback showCallback_;
    KeyFocus focus_{this, 5};
};

} // namespace game
