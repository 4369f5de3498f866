#pragma once
// The game's standard buttons by kind: they load their own pictures, place their arrow
// glyphs and, for the sound button, show the sound state with two animated waves.
#include <cstdint>

#include "game/toolkit/QxButton.h"

namespace game {

namespace LUMBUTTON {
// The number is also the button's tag.
enum TYPE : int32_t {
    LEVEL_SWITCH = 1,
    MENU = 2,
    SOUND = 3,
    RATE = 4,
    SETTINGS = 5,
    PAUSE_LEFT_ARROW = 7,
    PAUSE_RIGHT_ARROW = 8,
    LEFT_ARROW = 9,
    RIGHT_ARROW = 10,
    BEGIN = 11,
};
} // namespace LUMBUTTON

class LumButton : public QxButton {
public:
    static engine::Ref<LumButton> createWithType(LUMBUTTON::TYPE type, const engine::Size& size);
    std::string getClassName() const override { return "LumButton"; }

    virtual void configure();
    LUMBUTTON::TYPE getType() const { return type_; }

    // Sound buttons only: builds the waves if missing and shows the stored sound state.
    void soundButtonChangeState(bool animated);
    // Steps to the next sound state (the fourth one only from 52 completed levels on).
    void onSoundButtonPress(QxButton* sender);

    // Tags inside the content sprite and of the wave animations.
    static constexpr int kSmallClipTag = 11;
    static constexpr int kLargeClipTag = 22;
    static constexpr int kSmallWaveTag = 33;
    static constexpr int kLargeWaveTag = 44;
    static constexpr int kShowActionTag = 111;
    static constexpr int kHideActionTag = 112;
    static constexpr float kHiddenRotation = 120.0f;

    // The waves, once built (null before).
    // The sound button's frame encloses its waves as well as the speaker.
    std::vector<engine::Node*> framedParts() override;
    engine::Sprite* getSmallWave() const;
    engine::Sprite* getLargeWave() const;

protected:
    LumButton() = default;

private:
    void buildWave(int clipTag, int waveTag, const char* wave, const char* mask, float xFactor, float pulseDelay);
    LUMBUTTON::TYPE type_ = LUMBUTTON::BEGIN;
};

} // namespace game
