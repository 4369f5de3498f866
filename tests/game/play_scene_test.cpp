// The game scene: what a completion, a miss and a finale lead to, and when; the rating offer;
// the chapter achievements; the back key.
#include "engine/core/AudioEngine.h"
#include "game/platform/PlatformManager.h"
#include "play_scene_fixture.h"

namespace {

using game::GameDirector;
using play_test::Event;
using play_test::GamesCall;

class GameSceneTest : public play_test::SceneFixture {};

TEST_F(GameSceneTest, CompletionTimeline) {
    open(5, 5);
    engine::CallLog::instance().clear();
    scene_->didHitAllTargets(level_);

    // At once: touches off, the level no longer heard, progress and reports sent.
    EXPECT_FALSE(touchOn());
    EXPECT_EQ(level_->getLevelDelegate(), nullptr);
    EXPECT_EQ(GameDirector::getInstance()->getLevelCompleted(), 6);
    EXPECT_EQ(events_.back(), (Event{"LEVEL", "LEVEL_COMPLETED", "6"}));
    EXPECT_EQ(games_, (std::vector<GamesCall>{{"score", "Levels completed", 6}, {"steps", "Chapter1", 37}}));
    ASSERT_EQ(calls("audio", "playEffect").size(), 1u);
    EXPECT_EQ(calls("audio", "playEffect")[0].args[0].text, "level_complete_1.mp3");
    EXPECT_FALSE(scene_->getPauseButton()->isActive());

    frames(18); // the tint takes 0.3 s
    for (const auto& dot : level_->getPaths()[0]->getDots()) EXPECT_EQ(dot->getColor(), engine::Color3B::WHITE);

    engine::Sprite* cover = scene_->getFadeBackground();
    frames(28); // 0.77 s: not covering yet
    EXPECT_FALSE(cover->isVisible() && cover->getOpacity() > 0);
    frames(92); // 2.3 s: fully covered
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->getOpacity(), 255);
    EXPECT_EQ(GameDirector::getInstance()->getGameScene(), scene_);

    // The next level opens at 2.95 s (frame 177), touches back on, "selected" on it.
    const int more = framesUntilNewScene(60);
    EXPECT_EQ(138 + more, 177);
    EXPECT_TRUE(touchOn());
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 6);
    EXPECT_EQ(prefs()->getIntegerForKey("selected", 0), 6);
}

TEST_F(GameSceneTest, CompletingTheLastLevelOpensTheMenu) {
    open(67, 67);
    prefs()->setBoolForKey("rateshowed", true);
    scene_->didHitAllTargets(level_);
    frames(180);
    EXPECT_EQ(prefs()->getIntegerForKey("selected", 0), 68);
    EXPECT_EQ(prefs()->getIntegerForKey("completed", 0), 68);
    EXPECT_NE(GameDirector::getInstance()->getMenuLayer(), nullptr);
}

TEST_F(GameSceneTest, FailureRestartsTheSameLevelAfterOneSecond) {
    open(7, 9);
    scene_->playerSwingOutsideScene(level_, nullptr);
    EXPECT_EQ(level_->getLevelDelegate(), nullptr);
    EXPECT_FALSE(touchOn());
    EXPECT_EQ(events_.back(), (Event{"LEVEL", "LEVEL_FAILED", "8"}));
    // A second report from the same level is not heard.
    const size_t before = events_.size();
    if (level_->getLevelDelegate()) level_->getLevelDelegate()->playerSwingOutsideScene(level_, nullptr);
    EXPECT_EQ(events_.size(), before);

    EXPECT_EQ(framesUntilNewScene(70), 60);
    EXPECT_TRUE(touchOn());
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 7);
    EXPECT_EQ(prefs()->getIntegerForKey("completed", 0), 9);
}

TEST_F(GameSceneTest, RatingIsOfferedOnceFromIndex33) {
    // Without a homepage (a build that names none) there is no page to rate the game on.
    struct Case { int index; bool rated; bool homepage; bool offered; };
    const game::PlatformManager::Pages kept = game::PlatformManager::pages();
    for (Case c : {Case{32, false, true, false}, Case{33, false, true, true}, Case{40, true, true, false},
                   Case{33, false, false, false}}) {
        SetUp();
        game::PlatformManager::setPages({c.homepage ? kept.homepage : "", kept.facebook, kept.twitter});
        open(c.index, c.index);
        prefs()->setBoolForKey("rateshowed", c.rated);
        scene_->didHitAllTargets(level_);
        EXPECT_EQ(prefs()->getBoolForKey("rateshowed", false), c.rated || c.offered) << c.index;
        EXPECT_EQ(level_->getLevelDelegate() != nullptr, c.offered) << c.index;
        frames(180);
        // Without an offer the next level has replaced (and freed) this scene by now, so ask
        // the director for the scene that is showing.
        game::GameScene* showing = GameDirector::getInstance()->getGameScene();
        ASSERT_NE(showing, nullptr) << c.index;
        game::RateLayer* rate = showing->peekRateLayer();
        EXPECT_EQ(rate != nullptr, c.offered) << c.index;
        if (c.offered) {
            EXPECT_EQ(showing, scene_);
            EXPECT_TRUE(rate->isVisible());
            EXPECT_FALSE(level_->isVisible());
            EXPECT_TRUE(touchOn());
            EXPECT_EQ(prefs()->getIntegerForKey("selected", 0), c.index + 1);
            // The level just completed stays the current one until the rating hands back.
            EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), c.index);
        } else {
            EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), c.index + 1) << c.index;
        }
        TearDown();
    }
    game::PlatformManager::setPages(kept);
}

TEST_F(GameSceneTest, ClosingTheRatingRunsTheCompletionAgainAndOpensTheNextLevel) {
    open(33, 33);
    scene_->didHitAllTargets(level_);
    frames(180);
    game::RateLayer* rate = scene_->peekRateLayer();
    ASSERT_NE(rate, nullptr);
    frames(40); // the question is built
    rate->onCloseButtonPress(nullptr);
    EXPECT_EQ(countEvents("LEVEL_COMPLETED"), 2);
    EXPECT_EQ(countEvents("CLOSE_RATE_LAYER"), 2); // the rating level's own and the scene's
    EXPECT_EQ(events_.back(), (Event{"LEVEL", "LEVEL_COMPLETED", "34"}));
    int scores = 0;
    for (const auto& g : games_) scores += g.call == "score";
    EXPECT_EQ(scores, 2);
    EXPECT_EQ(level_->getLevelDelegate(), nullptr);
    EXPECT_GT(framesUntilNewScene(200), 0);
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 34);
}

TEST_F(GameSceneTest, StrikingTheRatingTargetOpensOnlyTheNextLevel) {
    open(33, 33);
    scene_->didHitAllTargets(level_);
    frames(180);
    game::RateLayer* rate = scene_->peekRateLayer();
    ASSERT_NE(rate, nullptr);
    frames(40);
    rate->hitAim(rate->getTarget());
    // Success and then close each hand back, so the completion flow runs twice more; the two
    // covers must still lead to one next level, not skip one.
    const int more = framesUntilNewScene(300);
    ASSERT_GT(more, 0);
    EXPECT_EQ(countEvents("YES_RATE_LAYER"), 1);
    EXPECT_EQ(countEvents("LEVEL_COMPLETED"), 3);
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 34);
    game::GameScene* next = GameDirector::getInstance()->getGameScene();
    frames(240);
    EXPECT_EQ(GameDirector::getInstance()->getGameScene(), next);
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 34);
    EXPECT_EQ(prefs()->getIntegerForKey("completed", 0), 34);
    EXPECT_EQ(prefs()->getIntegerForKey("selected", 0), 34);
    EXPECT_TRUE(touchOn());
}

// The mountain and the space level end in a finale, not in the usual completion: the chapter
// each closes still reaches its last step.
TEST_F(GameSceneTest, FinaleEndCompletesTheChapterItCloses) {
    struct Case { int index; GamesCall sent; };
    for (const Case& c : {Case{51, {"steps", "Chapter2", 100}}, Case{67, {"steps", "Chapter3", 100}}}) {
        SCOPED_TRACE(c.index);
        open(c.index, c.index);
        games_.clear();
        scene_->didFinishedLastLevel(level_);
        EXPECT_EQ(games_, std::vector<GamesCall>{c.sent});
    }
}

TEST_F(GameSceneTest, AchievementStepsAtTheChapterEdges) {
    open(0, 0);
    struct Case { int completed; std::vector<GamesCall> sent; };
    const std::vector<Case> cases = {
        {0, {{"steps", "Chapter1", 0}}},
        {16, {{"steps", "Chapter1", 100}}},
        {17, {{"steps", "Chapter2", 2}}},
        {52, {{"steps", "Chapter2", 100}}},
        {53, {{"steps", "Chapter3", 6}}},
        {68, {{"steps", "Chapter3", 100}}},
        {69, {}},
    };
    for (const Case& c : cases) {
        games_.clear();
        prefs()->setIntegerForKey("completed", c.completed);
        scene_->setAchievementByLevel();
        EXPECT_EQ(games_, c.sent) << c.completed;
    }
}

// The swell's steps are the scene's: those due after the next level opened never come, so
// the music stays where the last step left it instead of dropping back in the new level.
std::vector<double> musicVolumes() {
    std::vector<double> volumes;
    for (const auto& r : engine::CallLog::instance().records())
        if (r.service == "audio" && r.call == "setBackgroundMusicVolume") volumes.push_back(r.args[0].number);
    return volumes;
}
void expectVolumes(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}
// The state's own 0.35, then the steps at 0.8, 1.3, 1.8, 2.3 and 2.8 s; the next level opens
// at 2.95 s, before the step of 3.3 s.
const std::vector<double> kStepsBeforeTheNextLevel = {0.35, 0.35, 0.39375, 0.4375, 0.48125, 0.525};

TEST_F(GameSceneTest, FinaleEndRampsTheSecondMusicUntilTheSceneGoes) {
    open(8, 8);
    prefs()->setIntegerForKey("SoundStatus", 0);
    engine::CallLog::instance().clear();
    scene_->didFinishedLastLevel(level_);
    EXPECT_EQ(prefs()->getIntegerForKey("completed", 0), 9);
    EXPECT_FALSE(scene_->getPauseButton()->isActive());
    frames(47);
    EXPECT_EQ(GameDirector::getInstance()->getSoundState(), 0);
    frames(1 + 4 * 60); // well past the time of the last step, in the next level
    EXPECT_NE(GameDirector::getInstance()->getGameScene(), scene_);
    EXPECT_EQ(GameDirector::getInstance()->getSoundState(), 3);
    expectVolumes(musicVolumes(), kStepsBeforeTheNextLevel);
    EXPECT_NEAR(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.525, 1e-5);
}

TEST_F(GameSceneTest, SceneThatStaysHearsTheWholeRamp) {
    open(8, 8);
    prefs()->setIntegerForKey("SoundStatus", 0);
    engine::CallLog::instance().clear();
    scene_->didFinishedLastLevel(level_);
    frames(49);
    // The cover's fade is what opens the next level: without it this scene stays.
    scene_->getFadeBackground()->stopAllActions();
    frames(4 * 60);
    EXPECT_EQ(GameDirector::getInstance()->getGameScene(), scene_);
    expectVolumes(musicVolumes(), {0.35, 0.35, 0.39375, 0.4375, 0.48125, 0.525, 0.56875, 0.6125, 0.35});
}

TEST_F(GameSceneTest, SecondFinaleRampsOnlyInItsOwnScene) {
    open(8, 8);
    prefs()->setIntegerForKey("SoundStatus", 0);
    scene_->didFinishedLastLevel(level_);
    ASSERT_GT(framesUntilNewScene(300), 0);
    // The next level ends in a finale too: its ramp starts from the volume the first one left.
    scene_ = GameDirector::getInstance()->getGameScene();
    swapInQuietLevel();
    scene_->didFinishedLastLevel(level_);
    frames(47);
    engine::CallLog::instance().clear();
    frames(1 + 4 * 60);
    expectVolumes(musicVolumes(), kStepsBeforeTheNextLevel);
}

TEST_F(GameSceneTest, FinaleEndWithoutMusicLeavesTheSoundAlone) {
    for (int state : {1, 2}) {
        SetUp();
        open(8, 8);
        prefs()->setIntegerForKey("SoundStatus", state);
        engine::CallLog::instance().clear();
        scene_->didFinishedLastLevel(level_);
        frames(300);
        EXPECT_EQ(GameDirector::getInstance()->getSoundState(), state);
        EXPECT_TRUE(calls("audio", "setBackgroundMusicVolume").empty());
        TearDown();
    }
}

TEST_F(GameSceneTest, FinaleStartKeepsTheLevelAndTurnsTouchesOn) {
    open(8, 8);
    events()->setTouchEnabled(false);
    scene_->didFinishedLastLevelStart(level_);
    EXPECT_TRUE(touchOn());
    EXPECT_FALSE(scene_->getPauseButton()->isActive());
    EXPECT_EQ(level_->getLevelDelegate(), scene_);
    frames(60);
    EXPECT_EQ(scene_->getPauseButton()->getContentSprite()->getOpacity(), 0);
}

TEST_F(GameSceneTest, BackKeyTogglesThePauseBarButNotWhileItSlides) {
    open(3, 5);
    game::PauseLayer* pause = scene_->getPause();
    events()->keyReleased(engine::KeyCode::Back);
    EXPECT_TRUE(pause->getActive());
    frames(10);
    events()->keyReleased(engine::KeyCode::Menu); // ignored: still sliding
    frames(20);
    EXPECT_TRUE(pause->getActive());
    EXPECT_NEAR(level_->getScale(), 0.9f, 1e-4);
    EXPECT_NEAR(pause->getBar()->getPositionY(), pause->getBarHeight() / 2, 1e-3);
    events()->keyReleased(engine::KeyCode::Back);
    EXPECT_TRUE(pause->getActive()); // active until the bar is down
    frames(22);
    EXPECT_FALSE(pause->getActive());
    EXPECT_NEAR(level_->getScale(), 1.0f, 1e-4);
}

} // namespace
