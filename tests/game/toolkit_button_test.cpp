// Buttons: the hit test with its touch-area scale, what a release fires, the press feedback,
// the auto-repeat's rhythm and the sound button's cycle of states.
#include "engine/actions/ActionInterval.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "game/toolkit/LumButton.h"
#include "play_fixture.h"

namespace {

using engine::Size;
using engine::Vec2;
using game::BUTTON_PRESS_TYPE;
using game::LumButton;
using game::QxButton;

// Drives one button at a time through synthetic touches and single frames, then checks what it
// reported and how its picture looks. makeButton puts the button in a fresh running layer and
// counts its release callback, and the tests send touches at world points around (400, 300). The
// sound button tests use the stored preferences instead: a test writes the state, builds the
// button from it with makeSound, presses, and reads the state back from the director. Preferences
// must therefore be written before the button is made.
class ButtonTest : public play_test::PlayFixture {
protected:
    // A 100 × 50 button centred at (400, 300) in a running layer.
    QxButton* makeButton(BUTTON_PRESS_TYPE type = BUTTON_PRESS_TYPE::SCALE) {
        // The caller gets a plain pointer and the button lives through its layer, so a test that
        // takes it out of the layer must first hold a reference of its own.
        auto layer = engine::Layer::create();
        auto button = QxButton::createWithSize(Size(100, 50), type);
        button->setAnchorPoint(Vec2(0.5f, 0.5f));
        button->setPosition(400, 300);
        button->setTouchDownCallback([this](QxButton*) { ++fired_; });
        layer->addChild(button);
        layer_ = layer;
        runWith(layer);
        return button;
    }
    // Held so that tests can hide the button's parent or hang the button elsewhere; the next
    // makeButton replaces it.
    engine::Ref<engine::Layer> layer_;
    // Counts across buttons, since makeButton does not reset it, so a test that makes several must
    // clear it for each.
    int fired_ = 0;
};

TEST_F(ButtonTest, TouchAreaScaleWidensTheHitRectangle) {
    QxButton* button = makeButton();
    button->setTouchAreaScale(1.3f);
    struct Case { float widths; bool hits; };
    // 1.3 × the width reaches 0.65 widths from the centre.
    for (Case c : {Case{0.0f, true}, Case{0.6f, true}, Case{-0.6f, true}, Case{0.7f, false}, Case{-0.7f, false}}) {
        // The reach is 65 to each side: 0.6 widths lands at x = 460, inside the edge at 465, and
        // 0.7 lands at 470, outside it.
        EXPECT_EQ(button->isTouchingButton(Vec2(400 + c.widths * 100, 300)), c.hits) << c.widths;
    }
    // The vertical scale replaces the earlier 1.3 and does not multiply it: 1.3 × 4 × 50 would
    // reach 130 above the centre, and the touch at 405 below would then hit.
    button->setTouchAreaScaleY(4.0f); // 200 high: 100 above and below the centre
    EXPECT_TRUE(button->isTouchingButton(Vec2(400, 395)));
    EXPECT_FALSE(button->isTouchingButton(Vec2(400, 405)));
}

TEST_F(ButtonTest, HitTestFollowsAScaledAndMovedParent) {
    QxButton* button = makeButton();
    layer_->setIgnoreAnchorPointForPosition(true);
    auto holder = engine::Node::create();
    holder->setPosition(100, 50);
    holder->setScale(2.0f);
    // Leaving the parent drops the layer's hold on the button; without this reference it could be
    // destroyed before the holder takes it.
    engine::Ref<QxButton> keep(button);
    button->removeFromParent();
    holder->addChild(button);
    layer_->addChild(holder);
    // Centre at 100 + 2 × 400 = 900, 50 + 2 × 300 = 650; the box in the holder is 100 wide.
    EXPECT_TRUE(button->isTouchingButton(Vec2(900 + 45, 650)));
    // The parent's scale moves the centre but not the reach: 55 is past half of 100 and misses,
    // though a box doubled by the holder would reach 100.
    EXPECT_FALSE(button->isTouchingButton(Vec2(900 + 55, 650)));
}

// Only the place of the release decides. Leaving the button does not cancel the press for good,
// and a release outside counts as outside even when no move came before it.
TEST_F(ButtonTest, ReleaseRules) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 release;
        int fired;
    };
    const Vec2 inside(400, 300), outside(600, 300);
    const std::vector<Case> cases = {
        {"tap", {}, inside, 1},
        {"leaves and is released outside", {outside}, outside, 0},
        {"leaves and comes back", {outside, inside}, inside, 1},
        {"released outside without moving", {}, outside, 0},
    };
    for (const Case& c : cases) {
        fired_ = 0;
        QxButton* button = makeButton();
        events()->touchBegan(0, inside, 0, 0);
        frames(1);
        // The press feedback shrinks the picture inside the button, not the button node, to 0.95.
        EXPECT_FLOAT_EQ(button->getContentSprite()->getScaleX(), 0.95f) << c.name;
        for (Vec2 m : c.moves) {
            events()->touchMoved(0, m, 0, 0);
            frames(1);
        }
        events()->touchEnded(0, c.release);
        frames(1);
        EXPECT_EQ(fired_, c.fired) << c.name;
        // The picture must return to full size even when the release fired nothing, or a cancelled
        // press would leave the button looking held.
        EXPECT_FLOAT_EQ(button->getContentSprite()->getScaleX(), 1.0f) << c.name;
    }
}

// The callbacks have a fixed precedence: the one taking the button wins over the void one, which
// wins over the bool one.
TEST_F(ButtonTest, OnlyOneReleaseCallbackFires) {
    QxButton* button = makeButton();
    int voids = 0, bools = 0;
    button->setVoidTouchDownCallback([&] { ++voids; });
    button->setBoolTouchDownCallback([&] { ++bools; return true; });
    tap(Vec2(400, 300));
    EXPECT_EQ(fired_, 1);
    EXPECT_EQ(voids, 0);
    // With the first callback cleared, the same tap falls through to the void one and stops there,
    // so the bool one still stays silent.
    button->setTouchDownCallback(nullptr);
    tap(Vec2(400, 300));
    EXPECT_EQ(voids, 1);
    EXPECT_EQ(bools, 0);
}

TEST_F(ButtonTest, TouchesThatAreNotClaimed) {
    // The preparations are plain function pointers, so their lambdas can capture nothing and get
    // the button and its layer as arguments.
    struct Case { const char* name; void (*prepare)(QxButton*, engine::Layer*); };
    const Case cases[] = {
        {"inactive", [](QxButton* b, engine::Layer*) { b->setActive(false); }},
        {"invisible", [](QxButton* b, engine::Layer*) { b->setVisible(false); }},
        {"invisible parent", [](QxButton*, engine::Layer* l) { l->setVisible(false); }},
    };
    for (const Case& c : cases) {
        fired_ = 0;
        QxButton* button = makeButton();
        // Something below the button hears the touch when the button does not take it.
        auto below = engine::TouchListener::create();
        int heard = 0;
        below->onTouchBegan = [&](engine::Touch*) { ++heard; return true; };
        auto floor = engine::Layer::create();
        // At order -1 the floor lies under the button's layer, so its listener hears the tap only
        // if the button lets it pass.
        engine::Director::getInstance()->getRunningScene()->addChild(floor, -1);
        events()->addTouchListener(below, floor);
        c.prepare(button, layer_);
        frames(1);
        tap(Vec2(400, 300));
        EXPECT_EQ(fired_, 0) << c.name;
        EXPECT_FLOAT_EQ(button->getContentSprite()->getScaleX(), 1.0f) << c.name;
        // Not firing is not enough: a button that swallowed the touch in silence would leave this
        // at 0.
        EXPECT_EQ(heard, 1) << c.name;
    }
}

// The opacity at the press is put back on release, except that 0 comes back as full: 180 goes to
// 100 and back to 180, while 0 goes to 100 and then to 255.
TEST_F(ButtonTest, OpacityFeedbackRestoresAnInvisiblePictureToFull) {
    struct Case { uint8_t before; uint8_t after; };
    for (Case c : {Case{0, 255}, Case{180, 180}}) {
        QxButton* button = makeButton(BUTTON_PRESS_TYPE::OPACITY);
        button->getContentSprite()->setOpacity(c.before);
        events()->touchBegan(0, Vec2(400, 300), 0, 0);
        frames(1);
        EXPECT_EQ(button->getContentSprite()->getOpacity(), 100);
        events()->touchEnded(0, Vec2(400, 300));
        frames(1);
        EXPECT_EQ(button->getContentSprite()->getOpacity(), c.after);
    }
}

TEST_F(ButtonTest, OpacityNodesAreDimmedInsteadOfThePicture) {
    QxButton* button = makeButton(BUTTON_PRESS_TYPE::OPACITY);
    auto label = engine::Sprite::create();
    button->addChild(label);
    button->addNodeForOpacityPressType(label);
    // Both start at 0 to tell them apart: the picture must stay at 0 throughout, while the
    // registered label goes to 100 and then, by the rule for invisible nodes, to 255.
    button->getContentSprite()->setOpacity(0);
    label->setOpacity(0);
    events()->touchBegan(0, Vec2(400, 300), 0, 0);
    frames(1);
    EXPECT_EQ(label->getOpacity(), 100);
    EXPECT_EQ(button->getContentSprite()->getOpacity(), 0);
    events()->touchEnded(0, Vec2(400, 300));
    frames(1);
    EXPECT_EQ(label->getOpacity(), 255);
}

TEST_F(ButtonTest, AutoRepeatRhythmAndNoReleaseAfterRepeating) {
    QxButton* button = makeButton();
    std::vector<int> repeatFrames;
    int frame = 0;
    // The callback reads the frame counter by reference, which is why the counter is declared
    // outside the loop that advances it.
    button->setRepeatCallback([&](QxButton*) { repeatFrames.push_back(frame); });
    events()->touchBegan(0, Vec2(400, 300), 0, 0);
    // Seventy frames take in two of the steady gaps of 5, 59 to 64 and 64 to 69; the next repeat
    // would come at 74.
    for (frame = 1; frame <= 70; ++frame) frames(1);
    // The first repeat on the 29th frame of the hold, then after 9, 8, 7, 6 and every 5.
    EXPECT_EQ(repeatFrames, (std::vector<int>{29, 38, 46, 53, 59, 64, 69}));
    events()->touchEnded(0, Vec2(400, 300));
    frames(1);
    // A hold that has repeated has already done its work, so its release must not fire once more.
    EXPECT_EQ(fired_, 0);
    // The release also disarms the repeat; the short press below depends on starting from that
    // clean state.
    EXPECT_FALSE(button->isFastSwitchingArmed());

    // A short press does not repeat and fires on release.
    repeatFrames.clear();
    tap(Vec2(400, 300));
    EXPECT_TRUE(repeatFrames.empty());
    EXPECT_EQ(fired_, 1);
}

TEST_F(ButtonTest, ArrowKindsPlaceAndMirrorTheirGlyph) {
    struct Case { game::LUMBUTTON::TYPE type; float x; bool mirrored; };
    const Case cases[] = {
        {game::LUMBUTTON::PAUSE_LEFT_ARROW, 0.25f, false},
        {game::LUMBUTTON::PAUSE_RIGHT_ARROW, 0.75f, true},
        {game::LUMBUTTON::LEFT_ARROW, 0.75f, false},
        {game::LUMBUTTON::RIGHT_ARROW, 0.25f, true},
    };
    // The glyph sits at a quarter or three quarters of the width, at x = 50 or 150 of 200. The
    // pause arrows use the opposite sides from the plain ones, and only the right-pointing kinds
    // are mirrored.
    for (const Case& c : cases) {
        auto b = LumButton::createWithType(c.type, Size(200, 90));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->getTag(), c.type);
        EXPECT_FLOAT_EQ(b->getContentSprite()->getPositionX(), c.x * 200);
        EXPECT_EQ(b->getContentSprite()->isFlippedX(), c.mirrored);
        EXPECT_FLOAT_EQ(b->getContentSprite()->getScaleX(), 0.85f);
        // The button's own opacity is 0, so what is seen is the glyph, not the button's
        // background.
        EXPECT_EQ(b->getOpacity(), 0);
    }
}

TEST_F(ButtonTest, BuiltInPicturesStretchOverTheButton) {
    auto b = LumButton::createWithType(game::LUMBUTTON::LEVEL_SWITCH, Size(128, 51.2f));
    // The bounding box includes the sprite's scale, so it gives the stretched size where the
    // content size would give the texture's.
    const engine::Rect box = b->getContentSprite()->getBoundingBox();
    EXPECT_NEAR(box.size.width, 128, 0.01);
    EXPECT_NEAR(box.size.height, 51.2, 0.01);
    EXPECT_EQ(b->getContentSprite()->getOpacity(), 100);
}

class SoundButtonTest : public ButtonTest {
protected:
    LumButton* makeSound() {
        auto layer = engine::Layer::create();
        auto b = LumButton::createWithType(game::LUMBUTTON::SOUND, Size(60, 60));
        b->getContentSprite()->setTexture("MainMenu/soundButton.png");
        // Passing false applies the state at once, so the waves' rotations and colours can be read
        // without running a frame.
        b->soundButtonChangeState(false);
        layer->addChild(b);
        runWith(layer);
        return b;
    }
};

// A press moves one state on and wraps to 0. State 3 joins the cycle at 52 completed levels: with
// 51 the press after 2 gives 0, with 52 it gives 3.
TEST_F(SoundButtonTest, CyclesThroughTheUnlockedStates) {
    struct Case { int completed; std::vector<int> cycle; };
    const Case cases[] = {
        {0, {1, 2, 0, 1}},
        {51, {1, 2, 0}},
        {52, {1, 2, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        prefs()->setIntegerForKey("completed", c.completed);
        prefs()->setIntegerForKey("SoundStatus", 0);
        LumButton* b = makeSound();
        std::vector<int> seen;
        for (size_t i = 0; i < c.cycle.size(); ++i) {
            b->onSoundButtonPress(b);
            seen.push_back(game::GameDirector::getInstance()->getSoundState());
        }
        EXPECT_EQ(seen, c.cycle) << "completed " << c.completed;
    }
}

// The stored number cannot simply be counted up: 2147483647 + 1 overflows an int and -5 + 1 is
// still no state. One press must bring such values, and a locked 3, to 0.
TEST_F(SoundButtonTest, StateFromAFinaleStepsBackToTheFirstBeforeItIsUnlocked) {
    // A finale can set the second music before 52 levels are completed, and a player's file
    // can hold any number at all.
    for (int stored : {3, 2147483647, -5}) {
        prefs()->setIntegerForKey("completed", 20);
        prefs()->setIntegerForKey("SoundStatus", stored);
        LumButton* b = makeSound();
        b->onSoundButtonPress(b);
        EXPECT_EQ(game::GameDirector::getInstance()->getSoundState(), 0) << stored;
    }
}

TEST_F(SoundButtonTest, WavesShowTheStoredState) {
    struct Case { int state; float small, large; engine::Color3B smallColor, largeColor; };
    const engine::Color3B plain{230, 225, 211}, white{255, 255, 255};
    const Case cases[] = {
        {0, 0, 0, white, white},
        {1, 0, 120, plain, plain},
        {2, 120, 120, plain, plain},
        {3, 0, 0, {244, 74, 62}, {248, 160, 44}},
    };
    // A wave at 0 is in view and one at 120 is swung away. State 1 hides the large wave, state 2
    // hides both, and state 3 shows both like state 0 but in warm colours.
    for (const Case& c : cases) {
        prefs()->setIntegerForKey("SoundStatus", c.state);
        LumButton* b = makeSound();
        ASSERT_TRUE(b->getSmallWave());
        ASSERT_TRUE(b->getLargeWave());
        EXPECT_FLOAT_EQ(b->getSmallWave()->getRotation(), c.small) << c.state;
        EXPECT_FLOAT_EQ(b->getLargeWave()->getRotation(), c.large) << c.state;
        EXPECT_EQ(b->getSmallWave()->getColor(), c.smallColor) << c.state;
        EXPECT_EQ(b->getLargeWave()->getColor(), c.largeColor) << c.state;
    }
}

TEST_F(SoundButtonTest, WavesSitOverTheirMasksAndPulseOutOfStep) {
    LumButton* b = makeSound();
    engine::Sprite* speaker = b->getContentSprite();
    const Size s = speaker->getContentSize();
    struct Case { int clipTag; float x; engine::Sprite* wave; };
    const Case cases[] = {
        {LumButton::kSmallClipTag, 1.5f, b->getSmallWave()},
        {LumButton::kLargeClipTag, 1.85f, b->getLargeWave()},
    };
    for (const Case& c : cases) {
        auto* clip = dynamic_cast<engine::ClippingNode*>(speaker->getChildByTag(c.clipTag));
        ASSERT_NE(clip, nullptr) << c.clipTag;
        // Positions are in the speaker's own widths, so the masks keep their place beside it if
        // the picture's size changes.
        EXPECT_FLOAT_EQ(clip->getPositionX(), c.x * s.width) << c.clipTag;
        EXPECT_FLOAT_EQ(clip->getPositionY(), 0.5f * s.height) << c.clipTag;
        EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.05f);
        ASSERT_NE(clip->getStencil(), nullptr);
        EXPECT_FLOAT_EQ(clip->getStencil()->getPositionX(), clip->getContentSize().width / 2);
        // At rest the wave covers the clip exactly; it turns about a point 1.5 widths to its left.
        const Size w = c.wave->getContentSize();
        EXPECT_EQ(clip->getContentSize(), w);
        EXPECT_FLOAT_EQ(c.wave->getAnchorPoint().x, -1.5f);
        // Position minus anchor times width is the wave's left edge. With the anchor at -1.5 the
        // wave must stand at x = -1.5 widths for that edge to fall on the clip's 0.
        EXPECT_NEAR(c.wave->getPositionX() - c.wave->getAnchorPoint().x * w.width, 0, 1e-3) << c.clipTag;
        EXPECT_NEAR(c.wave->getPositionY() - c.wave->getAnchorPoint().y * w.height, 0, 1e-3) << c.clipTag;
    }
    // The large wave's pulse starts half a second after the small one's.
    frames(28);
    // After 28 frames, just short of half a second at 60 a second, only the small wave has begun
    // to fade.
    EXPECT_LT(b->getSmallWave()->getOpacity(), 230);
    EXPECT_EQ(b->getLargeWave()->getOpacity(), 255);
    frames(60);
    EXPECT_LT(b->getLargeWave()->getOpacity(), 230);
}

TEST_F(SoundButtonTest, AnimatedChangeEndsAtTheStateAndAQuickSecondPressStopsTheFirst) {
    prefs()->setIntegerForKey("SoundStatus", 1);
    LumButton* b = makeSound();
    b->onSoundButtonPress(b); // to 2: both waves swing away
    // Three frames leave the swing under way, so the next press has a running action to stop.
    frames(3);
    b->onSoundButtonPress(b); // to 0 at once: both come back
    // A hide action left running would go on turning the wave towards 120 against the action that
    // brings it back.
    EXPECT_EQ(b->getSmallWave()->getNumberOfRunningActionsByTag(LumButton::kHideActionTag), 0);
    EXPECT_EQ(b->getLargeWave()->getNumberOfRunningActionsByTag(LumButton::kHideActionTag), 0);
    frames(60);
    EXPECT_NEAR(b->getSmallWave()->getRotation(), 0, 0.01);
    EXPECT_NEAR(b->getLargeWave()->getRotation(), 0, 0.01);
    EXPECT_EQ(game::GameDirector::getInstance()->getSoundState(), 0);
}

} // namespace
