// The fading layer: its two covers and the fades every change of screen is made of.
#include "tests/game/frame_fixture.h"

#include "game/frame/VellLayer.h"

using game::VellLayer;

namespace {

// Puts one layer into a running scene and steps its fades, checking the cover's opacity and
// visibility and how often the call-back runs. Fading in makes the cover transparent and then
// hides it; fading out shows it and makes it opaque. Both work on the same sprite, so a fade
// starts from what the one before left, unless the last argument asks for a reset. The first two
// arguments are the fade time and the delay that follows it, in seconds.
class FrameLayer : public frame_test::FrameFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because it starts the director that runs the scene below.
        FrameFixture::SetUp();
        auto scene = engine::Scene::create();
        layer_ = VellLayer::create();
        scene->addChild(layer_);
        engine::Director::getInstance()->runWithScene(scene);
        frames(1);
    }
    engine::Ref<VellLayer> layer_;
};

} // namespace

TEST_F(FrameLayer, CoversAreMadeOnFirstUseAndSpanTheLayer) {
    // Through a const reference the getters only look and make nothing, so null means the covers
    // do not exist yet.
    const VellLayer& plain = *layer_;
    EXPECT_EQ(plain.getBackground(), nullptr);
    EXPECT_EQ(plain.getFadeBackground(), nullptr);

    const engine::Size size = layer_->getContentSize();
    engine::Sprite* back = layer_->getBackground();
    engine::Sprite* cover = layer_->getFadeBackground();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(layer_->getBackground(), back);
    EXPECT_EQ(layer_->getFadeBackground(), cover);

    EXPECT_EQ(back->getContentSize(), size);
    // Centred and 1.2 times as large, the cover reaches past each edge by a tenth: a width of 1280
    // gives 1536, 128 over on either side.
    EXPECT_EQ(cover->getContentSize(), size * 1.2f);
    for (auto* s : {back, cover}) {
        EXPECT_EQ(s->getColor(), engine::Color3B(30, 35, 45));
        EXPECT_EQ(s->getPosition(), engine::Vec2(size.width / 2, size.height / 2));
        EXPECT_EQ(s->getParent(), layer_.get());
    }
    EXPECT_EQ(back->getLocalZOrder(), 0);
    EXPECT_EQ(cover->getLocalZOrder(), 100);
    EXPECT_EQ(cover->getOpacity(), 255); // a new cover hides the screen
}

TEST_F(FrameLayer, FadeInUncoversThenCallsBack) {
    int called = 0;
    layer_->fadeIn(1.0f, 0.5f, [&] { ++called; }, false);
    engine::Sprite* cover = layer_->getFadeBackground();
    EXPECT_EQ(cover->getOpacity(), 255);
    frames(30);
    // Half of 60 frames leaves about 255 / 2. One frame changes the opacity by 4.25, so the
    // tolerance is just under two frames.
    EXPECT_NEAR(cover->getOpacity(), 128, 8);
    // 70 frames are past the 1 s fade but short of the 1.5 s with the delay; the 25 after that
    // reach 95, about 1.58 s.
    frames(40);
    EXPECT_EQ(cover->getOpacity(), 0);
    EXPECT_TRUE(cover->isVisible()); // hidden only once the delay is over
    EXPECT_EQ(called, 0);
    frames(25);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(called, 1);
    frames(60);
    EXPECT_EQ(called, 1);
}

TEST_F(FrameLayer, FadeOutAfterFadeInStartsFromTransparent) {
    layer_->fadeIn(0.5f, 0.0f, nullptr, false); // an empty call-back is allowed
    frames(40);
    engine::Sprite* cover = layer_->getFadeBackground();
    ASSERT_FALSE(cover->isVisible());

    int called = 0;
    layer_->fadeOut(1.0f, 0.0f, [&] { ++called; }, false);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->getOpacity(), 0);
    frames(30);
    EXPECT_NEAR(cover->getOpacity(), 128, 8);
    frames(35);
    EXPECT_EQ(cover->getOpacity(), 255);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(called, 1);

    // Fading out a cover that is already opaque must leave it so.
    layer_->fadeOut(0.2f, 0.0f, nullptr, false);
    frames(20);
    EXPECT_EQ(cover->getOpacity(), 255);
}

TEST_F(FrameLayer, AFadeThatInterruptsAnotherContinuesFromWhereItStopped) {
    int inCalled = 0, outCalled = 0;
    layer_->fadeIn(1.0f, 0.0f, [&] { ++inCalled; }, false);
    frames(30);
    engine::Sprite* cover = layer_->getFadeBackground();
    const int midway = cover->getOpacity();
    EXPECT_NEAR(midway, 128, 8);

    layer_->fadeOut(1.0f, 0.0f, [&] { ++outCalled; }, false);
    EXPECT_EQ(cover->getOpacity(), midway);
    frames(1);
    EXPECT_GE(cover->getOpacity(), midway);
    frames(120);
    // The interrupted fade is dropped together with its call-back, so only the later one reports
    // its end.
    EXPECT_EQ(inCalled, 0);
    EXPECT_EQ(outCalled, 1);
    EXPECT_EQ(cover->getOpacity(), 255);
}

TEST_F(FrameLayer, ResetStartsFromTheOtherEnd) {
    engine::Sprite* cover = layer_->getFadeBackground();
    // Neither end of a fade, and hidden as well, so the 255 right after the call can only come
    // from the reset.
    cover->setOpacity(100);
    cover->setVisible(false);
    layer_->fadeIn(0.25f, 0.0f, nullptr, true);
    EXPECT_EQ(cover->getOpacity(), 255);
    frames(20);
    EXPECT_FALSE(cover->isVisible());

    cover->setOpacity(200);
    layer_->fadeOut(0.25f, 0.1f, nullptr, true);
    EXPECT_EQ(cover->getOpacity(), 0);
    EXPECT_TRUE(cover->isVisible());
    frames(30);
    EXPECT_EQ(cover->getOpacity(), 255);
}
