// The rating level on its own: building it counts, a hit hands back success then close, a
// second close does nothing, and offline taps only flash the message.
#include "play_scene_fixture.h"

namespace {

using engine::Vec2;
using game::RateLayer;

// Runs the rating layer as the only node of a plain scene, without a game scene around it, so what
// it hands back is seen through its two callbacks alone. The callbacks write to one shared list,
// which therefore shows their order as well as their number. Tests either wait for the question to
// be built or close the layer before that, then report a hit, a close or a tap and step frames
// until the callbacks and fades are done.
class RateTest : public play_test::PlayFixture {
protected:
    // The callbacks are set before the layer runs. The 40 frames pass the half second, 30 frames,
    // after which the question is built, but leave it only just on screen.
    RateLayer* makeRate() {
        auto rate = RateLayer::create();
        rate->setCloseCallback([this] { order_.push_back("close"); });
        rate->setSuccessCallback([this] { order_.push_back("success"); });
        rate_ = rate;
        runWith(rate);
        frames(40); // built after half a second
        return rate;
    }
    // Keeps a reference to the layer for the whole test, as makeRate returns a bare pointer.
    engine::Ref<RateLayer> rate_;
    std::vector<std::string> order_;
};

TEST_F(RateTest, BuildingCountsAndLaysOutTheQuestion) {
    // Stored before the layer is made, since building is what raises the counter, here from 2 to
    // 3.
    prefs()->setIntegerForKey("rateCounter", 2);
    RateLayer* rate = makeRate();
    ASSERT_TRUE(rate->isConfigured());
    EXPECT_EQ(prefs()->getIntegerForKey("rateCounter", 0), 3);
    EXPECT_EQ(rate->getTitle()->getString(), "Do you like the game?");
    EXPECT_EQ(rate->getRateLabel()->getString(), "Rate");
    EXPECT_EQ(rate->getAims().size(), 1u);
    EXPECT_EQ(rate->getPlayers().size(), 1u);
    EXPECT_FALSE(rate->getEnableSlowmotion());
}

TEST_F(RateTest, HitHandsBackSuccessThenCloseOnce) {
    RateLayer* rate = makeRate();
    // Reports the hit directly, so the test does not depend on the dot's flight. Touches stay off
    // until the layer has handed back.
    rate->hitAim(rate->getTarget());
    EXPECT_FALSE(events()->isTouchEnabled());
    frames(30);
    EXPECT_EQ(order_, (std::vector<std::string>{"success", "close"}));
    EXPECT_TRUE(events()->isTouchEnabled());
    EXPECT_EQ(countEvents("YES_RATE_LAYER"), 1);
    EXPECT_EQ(countEvents("CLOSE_RATE_LAYER"), 1);
    EXPECT_EQ(calls("url", "openURL").size(), 1u);
    // The hit has already closed the layer, so this press must add neither a callback nor an
    // event.
    rate->onCloseButtonPress(nullptr);
    EXPECT_EQ(order_.size(), 2u);
    EXPECT_EQ(countEvents("CLOSE_RATE_LAYER"), 1);
    EXPECT_TRUE(rate->isClosed());
}

TEST_F(RateTest, ClosingBeforeTheQuestionIsBuiltIsSafe) {
    auto rate = RateLayer::create();
    rate->setCloseCallback([this] { order_.push_back("close"); });
    runWith(rate);
    // Only the one frame of runWith has passed, so the build is still pending. The 120 frames go
    // well beyond its time to show that it never happens after a close.
    rate->onCloseButtonPress(nullptr);
    frames(120);
    EXPECT_EQ(order_, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(rate->isConfigured());
}

TEST_F(RateTest, ClosedQuestionFadesAwayEvenIfItWasStillAppearing) {
    RateLayer* rate = makeRate();
    // The question was built about 10 frames ago. A fade-in left running could bring the title or
    // the dot back up, so both are checked at 0 after a full second.
    rate->onCloseButtonPress(nullptr);
    frames(60);
    EXPECT_EQ(rate->getTitle()->getOpacity(), 0);
    EXPECT_EQ(rate->getPlayer()->getBody()->getOpacity(), 0);
    EXPECT_FALSE(rate->getCloseButton()->isActive());
    EXPECT_FALSE(rate->getPlayer()->getIsActive());
}

TEST_F(RateTest, OfflineTapsOnlyFlashTheMessage) {
    // Being offline does not stop the question from being built; it only keeps a tap from
    // launching the dot.
    setenv("VELLORA_ONLINE", "0", 1);
    RateLayer* rate = makeRate();
    tap(Vec2(300, 300));
    ASSERT_NE(rate->getNoInternetLabel(), nullptr);
    EXPECT_FALSE(rate->getPlayer()->getSwing());
    frames(30);
    const uint8_t opacity = rate->getNoInternetLabel()->getOpacity();
    tap(Vec2(300, 300));
    EXPECT_GE(rate->getNoInternetLabel()->getOpacity(), opacity); // not restarted
    // The close button still works.
    tap(Vec2(0.94f * 1280, 0.9f * 720));
    EXPECT_EQ(order_, (std::vector<std::string>{"close"}));
}

TEST_F(RateTest, OnlineTapLaunchesTheDot) {
    RateLayer* rate = makeRate();
    tap(Vec2(300, 300));
    EXPECT_TRUE(rate->getPlayer()->getSwing());
    // The label is made by the first offline tap, so here it does not exist.
    EXPECT_EQ(rate->getNoInternetLabel(), nullptr);
}

} // namespace
