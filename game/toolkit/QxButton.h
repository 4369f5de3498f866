#pragma once
// Every tappable control: an invisible sprite-sized touch area carrying one content sprite
// with the picture. It shrinks or dims while the finger is down and fires its callback when
// the finger is lifted inside.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/toolkit/QxSprite.h"

namespace engine {
struct Touch;
}

namespace game {

class QxGesture;

enum class BUTTON_PRESS_TYPE : int32_t { SCALE = 1, OPACITY = 2 };

class QxButton : public QxSprite {
public:
    using SenderCallback = std::function<void(QxButton*)>;
    using VoidCallback = std::function<void()>;
    using BoolCallback = std::function<bool()>;

    static engine::Ref<QxButton> createWithSize(const engine::Size& size);
    static engine::Ref<QxButton> createWithSize(const engine::Size& size, BUTTON_PRESS_TYPE pressType);
    ~QxButton() override;
    std::string getClassName() const override { return "QxButton"; }

    // Drives the auto-repeat while it is armed.
    void update(float dt) override;
    // An inactive button ignores touches that begin afterwards.
    virtual void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }

    engine::Sprite* getContentSprite();
    // What the keys' focus frame goes round: the picture; a button drawn with more than its
    // picture (the sound button's waves) adds those parts.
    virtual std::vector<engine::Node*> framedParts() { return {getContentSprite()}; }
    void setContentSize(const engine::Size& size) override;
    void reloadContentSize();
    // The content sprite's resting scale; the press feedback scales from it.
    void setContentScale(float scale);
    void setContentScaleX(float scale);
    void setContentScaleY(float scale);
    float getContentScale() const { return contentScale_; }
    float getContentScaleX() const { return contentScaleX_; }
    float getContentScaleY() const { return contentScaleY_; }
    void setTouchAreaScale(float scale);
    void setTouchAreaScaleX(float scale) { touchAreaScaleX_ = scale; }
    void setTouchAreaScaleY(float scale) { touchAreaScaleY_ = scale; }
    float getTouchAreaScaleX() const { return touchAreaScaleX_; }
    float getTouchAreaScaleY() const { return touchAreaScaleY_; }

    void setTouchDownCallback(SenderCallback cb) { touchDownCallback_ = std::move(cb); }
    void setVoidTouchDownCallback(VoidCallback cb) { voidTouchDownCallback_ = std::move(cb); }
    void setBoolTouchDownCallback(BoolCallback cb) { boolTouchDownCallback_ = std::move(cb); }
    void setTouchBeginCallback(SenderCallback cb) { touchBeginCallback_ = std::move(cb); }
    void setTouchInsideCallback(SenderCallback cb) { touchInsideCallback_ = std::move(cb); }
    void setTouchOutsideCallback(SenderCallback cb) { touchOutsideCallback_ = std::move(cb); }
    void setRepeatCallback(SenderCallback cb) { repeatCallback_ = std::move(cb); }
    // Nodes dimmed instead of the content sprite while pressed (not owned).
    void addNodeForOpacityPressType(engine::Node* node) { opacityNodes_.push_back(node); }

    void setPressType(BUTTON_PRESS_TYPE type) { pressType = type; }
    BUTTON_PRESS_TYPE getPressType() const { return pressType; }

    // Hit test in world coordinates; the button is taken as anchored at its centre.
    bool isTouchingButton(const engine::Vec2& worldPoint) const;

    void onSelectScale();
    void onDeselectScale();
    void onSelectOpacity();
    void onDeselectOpacity();

    void enableFastSwitching();
    void disableFastSwitching();
    bool isFastSwitchingArmed() const { return repeatArmed_; }

    // Touch handlers, called through the button's gesture.
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);
    // What a finger lifted on an active button does, from a key.
    void press();

    // Creators set the feedback directly after creating the button.
    BUTTON_PRESS_TYPE pressType = BUTTON_PRESS_TYPE::SCALE;

    static constexpr float kSelectScale = 0.95f;
    static constexpr int kRepeatInitialDelay = 20;
    static constexpr int kRepeatInterval = 10;
    static constexpr int kRepeatMinimumInterval = 5;

protected:
    QxButton();
    bool init() override;
    bool initWithSize(const engine::Size& size);
    // The button's own texture rectangle, without going round through setContentSize.
    void applyButtonRect(const engine::Size& size);
    const engine::Size& getButtonSize() const { return size_; }
    void storeSize(const engine::Size& size) { size_ = size; }
    void pressFeedbackOn();
    void pressFeedbackOff();
    void fire();

private:
    engine::Ref<engine::Sprite> contentSprite_;
    engine::Size size_;
    std::unique_ptr<QxGesture> gesture_;
    bool active_ = true;
    float touchAreaScaleX_ = 1, touchAreaScaleY_ = 1;
    float contentScale_ = 1, contentScaleX_ = 1, contentScaleY_ = 1;
    SenderCallback touchDownCallback_;
    SenderCallback touchBeginCallback_;
    VoidCallback voidTouchDownCallback_;
    BoolCallback boolTouchDownCallback_;
    SenderCallback touchOutsideCallback_;
    SenderCallback touchInsideCallback_;
    float selectScale_ = kSelectScale;
    float savedOpacity_ = 0;
    std::vector<engine::Node*> opacityNodes_;
    SenderCallback repeatCallback_;
    bool repeatArmed_ = false;
    bool repeatFired_ = false;
    int frameCounter_ = 0;
    int initialDelay_ = kRepeatInitialDelay;
    int repeatInterval_ = kRepeatInterval;
    int minimumInterval_ = kRepeatMinimumInterval;
    int intervalCounter_ = 0;
    bool applyingRect_ = false;
};

} // namespace game
