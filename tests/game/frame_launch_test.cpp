// The launch: session bookkeeping, the loading scene's timeline, the first screen and the
// daily reminder.
#include "tests/game/frame_fixture.h"

#include "engine/core/FileUtils.h"
#include "game/frame/Game.h"
#include "game/frame/Loading.h"
#include "game/frame/QxUserDefault.h"

using game::Game;
using game::GameDirector;
using game::QxUserDefault;

namespace {

// Takes the program through its launch and then steps frames, checking the stored session, the
// reminder calls to the host, the loading scene and the screen that follows it. Preferences that
// stand for an earlier run are written before applicationDidFinishLaunching, as the launch acts on
// them. Times are counted in frames at 60 a second. Tests with several cases rebuild the fixture
// by hand and make a new Game for each, so that nothing carries over from one launch to the next.
class FrameLaunch : public frame_test::FrameFixture {
protected:
    static QxUserDefault& prefs() { return *QxUserDefault::getInstance(); }
    // The default of -1 tells a missing key from a stored 0: where a test expects 0, the launch
    // must really have written it.
    static int intPref(const char* key) { return prefs().getIntegerForKey(key, -1); }
    // Host calls about the reminder, as "push_cancelAll" / "push_set id delay".
    static std::vector<std::string> reminderCalls() {
        std::vector<std::string> out;
        for (const auto& r : calls("host")) {
            if (r.call == "push_cancelAll") out.push_back(r.call);
            if (r.call == "push_set") {
                out.push_back("push_set " + std::to_string(int(r.args.at(0).number)) + " " +
                              std::to_string(int(r.args.at(1).number)));
                // The text may be any of the pool, so it is checked here for membership and left
                // out of the returned line, which keeps that line predictable.
                const auto& pool = Game::reminderTexts();
                EXPECT_NE(std::find(pool.begin(), pool.end(), r.args.at(2).text), pool.end()) << r.args.at(2).text;
            }
        }
        return out;
    }
    game::Loading* loading() {
        auto* scene = engine::Director::getInstance()->getRunningScene();
        // Gives null when no scene runs or when the child under tag 1 is another class, so the
        // caller has to check before using it.
        return scene ? dynamic_cast<game::Loading*>(scene->getChildByTag(1)) : nullptr;
    }
    Game app_;
};

} // namespace

TEST_F(FrameLaunch, FirstLaunchOnACleanStore) {
    ASSERT_TRUE(app_.applicationDidFinishLaunching());
    EXPECT_TRUE(prefs().getBoolForKey("firstLaunch", false));
    EXPECT_EQ(intPref("SoundStatus"), 0);
    EXPECT_EQ(intPref("Session"), 1);
    EXPECT_EQ(intPref("selected"), 0);
    // The order matters: cancelling after setting would remove the new reminder. The delay is one
    // day, 24 × 3600 = 86400 seconds.
    EXPECT_EQ(reminderCalls(), (std::vector<std::string>{"push_cancelAll", "push_set 0 86400"}));
    EXPECT_EQ(signIns_, 0);

    auto* d = engine::Director::getInstance();
    EXPECT_TRUE(d->hasView());
    EXPECT_EQ(d->getViewName(), "Vellora");
    EXPECT_FALSE(d->isDisplayStats());
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), std::vector<std::string>{"HD"});
    EXPECT_FLOAT_EQ(d->getContentScaleFactor(), 0.75f);
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60.0);

    // Music starts with the sound state.
    bool musicStarted = false;
    // The log holds other audio calls as well, so one matching start of the music is enough.
    for (const auto& r : calls("audio"))
        if (r.call == "playBackgroundMusic" && r.args.at(0).text == GameDirector::kMusicFirst) musicStarted = true;
    EXPECT_TRUE(musicStarted);

    EXPECT_EQ(screen(), "Loading");
    // 269 frames are about 4.48 s and the loading scene must still be up; three more make 272,
    // about 4.53 s, and it must be gone. This holds the change to around 4.5 s.
    frames(4 * 60 + 29);
    EXPECT_EQ(screen(), "Loading");
    frames(3);
    EXPECT_EQ(screen(), "GameScene");
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 0);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().label, "1");
}

// The sound effects wait until the first frame is shown, then every one of them is decoded
// in the frames after it, each once.
TEST_F(FrameLaunch, EffectsAreDecodedAfterTheFirstFrame) {
    auto effects = [] {
        std::vector<std::string> out;
        for (const auto& r : calls("audio"))
            if (r.call == "preloadEffect") out.push_back(r.args.at(0).text);
        // Sorting makes the order of decoding irrelevant but keeps repeats, so an effect decoded
        // twice would still fail the comparison.
        std::sort(out.begin(), out.end());
        return out;
    };
    // The expected list comes from the director's own preload, so it need not be spelled out here.
    // The log is cleared afterwards, or these calls would be counted as the launch's.
    GameDirector::getInstance()->preloadSounds();
    const std::vector<std::string> all = effects();
    ASSERT_FALSE(all.empty());
    engine::CallLog::instance().clear();

    app_.applicationDidFinishLaunching();
    frames(1);
    EXPECT_EQ(effects(), std::vector<std::string>{});
    // Two frames for each effect is a generous upper limit: 17 effects would get 34 frames.
    frames(2 * static_cast<int>(all.size()));
    EXPECT_EQ(effects(), all);
}

TEST_F(FrameLaunch, LoadingTimeline) {
    app_.applicationDidFinishLaunching();
    game::Loading* layer = loading();
    ASSERT_NE(layer, nullptr);
    engine::Sprite* cover = layer->getFadeBackground();
    engine::Sprite* logo = layer->getLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getColor(), engine::Color3B(211, 191, 160));
    EXPECT_FLOAT_EQ(logo->getScale(), 0.675f);
    EXPECT_EQ(logo->getPosition(), engine::Vec2(640, 360));
    EXPECT_EQ(cover->getOpacity(), 255);

    // Frames are counted from the launch, not from the previous mark. Opacities are given as
    // ranges, so a shift of a frame or so does not fail the test.
    struct Mark { int frame; bool coverVisible; int coverMin, coverMax; int logoMin, logoMax; bool logoWhite; };
    const Mark marks[] = {
        {75, true, 120, 136, 255, 255, false},  // 1.25 s: half uncovered
        {170, true, 0, 0, 255, 255, false},     // 2.83 s: open, the cover not yet put away
        {201, true, 0, 0, 240, 255, true},      // 3.35 s: whitened, starting to fade
        {225, true, 50, 80, 130, 165, true},    // 3.75 s: covering again, the logo fading
        {262, true, 210, 235, 0, 0, true},      // 4.37 s: the logo gone
    };
    int at = 0;
    for (const auto& m : marks) {
        // Steps only the difference between marks: 75, 95, 31, 24 and 37 frames, 262 in all.
        frames(m.frame - at);
        at = m.frame;
        SCOPED_TRACE("frame " + std::to_string(m.frame));
        // Must stop the test on failure: cover and logo are plain pointers into the loading scene
        // and may not be used once it has gone.
        ASSERT_EQ(screen(), "Loading");
        EXPECT_EQ(cover->isVisible(), m.coverVisible);
        if (m.coverVisible) {
            EXPECT_GE(cover->getOpacity(), m.coverMin);
            EXPECT_LE(cover->getOpacity(), m.coverMax);
        }
        EXPECT_GE(logo->getOpacity(), m.logoMin);
        EXPECT_LE(logo->getOpacity(), m.logoMax);
        EXPECT_EQ(logo->getColor() == engine::Color3B::WHITE, m.logoWhite);
    }
}

TEST_F(FrameLaunch, ReturningPlayerOpensTheFurthestLevelOrTheMenu) {
    struct Case { int completed; std::string screen; int index; bool reminder; };
    // Two limits are tried. Progress up to 66 opens that level and 67 or more opens the menu; the
    // reminder is set up to 65 and only cancelled from 66. A negative value opens the menu but
    // still gets the reminder. An index of -1 means there is no level to check.
    const Case cases[] = {
        {12, "GameScene", 12, true},
        {65, "GameScene", 65, true},
        {66, "GameScene", 66, false},
        {67, "MainMenu", -1, false},
        {80, "MainMenu", -1, false},
        {-3, "MainMenu", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("completed " + std::to_string(c.completed));
        // The framework has already run SetUp once, so each case first takes that down. The last
        // SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        prefs().setBoolForKey("firstLaunch", true);
        prefs().setIntegerForKey("Session", 4);
        prefs().setIntegerForKey("SoundStatus", 2);
        prefs().setIntegerForKey("completed", c.completed);
        // Differs from every progress value in the table, so the check below shows that the launch
        // replaced it.
        prefs().setIntegerForKey("selected", 1);
        Game app;
        app.applicationDidFinishLaunching();
        EXPECT_EQ(intPref("Session"), 5);
        EXPECT_EQ(intPref("SoundStatus"), 2);
        EXPECT_EQ(intPref("selected"), c.completed);
        const auto expected = c.reminder ? std::vector<std::string>{"push_cancelAll", "push_set 0 86400"}
                                         : std::vector<std::string>{"push_cancelAll"};
        EXPECT_EQ(reminderCalls(), expected);
        frames(4 * 60 + 32);
        EXPECT_EQ(screen(), c.screen);
        if (c.index >= 0) {
            EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), c.index);
        }
    }
}

TEST_F(FrameLaunch, SignedInPlayersSignInAgain) {
    prefs().setBoolForKey("gplayconnected", true);
    app_.applicationDidFinishLaunching();
    EXPECT_EQ(signIns_, 1);
}

TEST_F(FrameLaunch, BackgroundStopsTheLoopAndForegroundRenewsTheReminder) {
    // Marks an earlier launch, so that this one is not handled as the first. The session count is
    // still missing and becomes 1.
    prefs().setBoolForKey("firstLaunch", true);
    prefs().setIntegerForKey("completed", 30);
    app_.applicationDidFinishLaunching();
    auto* d = engine::Director::getInstance();
    // The second trip shows that stopping and starting can be repeated, with one cancel and one
    // new reminder each time.
    for (int trip = 0; trip < 2; ++trip) {
        engine::CallLog::instance().clear();
        app_.applicationDidEnterBackground();
        EXPECT_FALSE(d->isAnimating());
        EXPECT_TRUE(calls("audio").empty()); // sound is left alone
        app_.applicationWillEnterForeground();
        EXPECT_TRUE(d->isAnimating());
        EXPECT_EQ(reminderCalls(), (std::vector<std::string>{"push_cancelAll", "push_set 0 86400"}));
    }
    EXPECT_EQ(intPref("Session"), 1); // counts process starts only

    // Progress made while the program runs counts at the next return: with 66 the old reminder is
    // cancelled and none is set.
    prefs().setIntegerForKey("completed", 66);
    engine::CallLog::instance().clear();
    app_.applicationWillEnterForeground();
    EXPECT_EQ(reminderCalls(), std::vector<std::string>{"push_cancelAll"});
}

TEST_F(FrameLaunch, SurfaceAttributes) {
    const auto a = app_.surfaceAttributes();
    EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
}

TEST_F(FrameLaunch, SessionCountStopsAtTheLargestNumberInsteadOfOverflowing) {
    struct Case { int stored, after; };
    // 2147483647 is the largest 32-bit signed number. One below it still counts up; at the limit
    // the count must stay, as adding one would overflow, which is undefined for signed integers.
    for (const Case c : {Case{2147483646, 2147483647}, Case{2147483647, 2147483647}}) {
        TearDown();
        SetUp();
        prefs().setBoolForKey("firstLaunch", true);
        prefs().setIntegerForKey("Session", c.stored);
        Game app;
        app.applicationDidFinishLaunching();
        EXPECT_EQ(intPref("Session"), c.after) << c.stored;
    }
}
