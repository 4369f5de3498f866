/*
 * Keeps the player's place in the play order and swaps scenes and levels to match it. Progress is
 * stored as indices into that order, and an index is turned into a level id only when a level is
 * built. levelIndex_ is the place in use now; "selected" and "completed" are its stored companions
 * and may differ from it. Opening a level or the menu builds a whole new scene, while the pause
 * bar's arrows change the level inside the running one. The menu and game scene pointers are
 * borrowed, so each scene change updates them.
 */
#include "game/frame/GameDirector.h"

#include <iterator>
#include <memory>

#include "engine/core/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "game/frame/Loading.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/VellLayer.h"
#include "game/gameplay/Level.h"
#include "game/levels/LevelCatalogue.h"
#include "game/menus/MainMenu.h"
#include "game/play/GameScene.h"
#include "game/platform/PlatformManager.h"
#include "services/Analytics.h"

namespace game {

const char* const GameDirector::kMusicFirst = "minamb_v3.3.mp3";
const char* const GameDirector::kMusicSecond = "Vellora_Level_Pack2.mp3";

namespace {

// The position is the index that progress is saved as, the value is the id that createLevel takes:
// index 3 opens id 4. Changing the order therefore moves saved progress onto other levels. Id 8
// has no place in it.
constexpr int kPlayOrder[GameDirector::kLevelCount] = {
    0,  2,  1,  4,  6,  21, 20, 11, 35, 27, 16, 18, 22, 12, 37, 28, 32, 50, 26, 10, 14, 46, 15,
    3,  17, 43, 33, 7,  45, 25, 23, 52, 13, 24, 5,  48, 38, 39, 47, 41, 40, 42, 19, 29, 44, 9,
    51, 34, 49, 30, 31, 36, 55, 56, 54, 53, 57, 58, 60, 61, 62, 63, 64, 66, 67, 59, 68, 65};

const char* const kEffects[] = {
    "play_button_click.mp3", "hit_0_0.mp3", "hit_0_1.mp3", "hit_0_2.mp3", "hit_0_3.mp3",
    "hit_0_4.mp3", "hit_0_5.mp3", "hit_0_6.mp3", "hit_0_7.mp3", "mountai_dust_0.mp3",
    "level_lost_0.mp3", "level_complete_1.mp3", "Lensflare_C_2.mp3", "last_planet_hit.mp3",
    "complete_space_last_drop.mp3", "complete_space_see_planet.mp3", "complete_space_planet_appear.mp3"};

const char* const kPreloadTextures[] = {"circle_big.png",      "circle_gradiented.png", "glow.png",
                                        "last_planet.png",     "mountains_mask.png",    "MainMenu/logo.png",
                                        "MainMenu/opacity.png"};

// Holds the one instance. Being local to a function, it is made on first use, whatever the order
// in which other statics are set up.
engine::Ref<GameDirector>& slot() {
    static engine::Ref<GameDirector> s;
    return s;
}

void setTouch(bool on) { engine::Director::getInstance()->getEventDispatcher()->setTouchEnabled(on); }

// Shows a new scene at once: replaces the running one, or runs it first.
void presentScene(engine::Scene* scene) {
    auto* d = engine::Director::getInstance();
    if (d->getRunningScene())
        d->replaceScene(scene);
    else
        d->runWithScene(scene);
}

} // namespace


engine::Ref<GameDirector> GameDirector::getInstance() {
    // The slot is filled only after the constructor returns, so the constructor must not call
    // getInstance(), directly or through another class: it would build a second director.
    if (!slot()) slot() = engine::Ref<GameDirector>(new GameDirector());
    return slot();
}

void GameDirector::resetInstance() {
    if (!slot()) return;
    // The service was given a plain pointer to this object, so it is cleared before the reference
    // that keeps the object alive is dropped.
    if (auto* games = services::GamesService::get()) games->setListener(nullptr);
    slot() = nullptr;
}

GameDirector::GameDirector() {
    if (auto* games = services::GamesService::get()) games->setListener(this);
    levels_.assign(std::begin(kPlayOrder), std::end(kPlayOrder));
    levelIndex_ = getLevelSelected();
}

// ---- progress ----

int GameDirector::getLevelCompleted() { return QxUserDefault::getInstance()->getIntegerForKey("completed", 0); }

int GameDirector::getLevelSelected() { return QxUserDefault::getInstance()->getIntegerForKey("selected", 0); }

// Moves the stored choice and the current index together. loadLevel moves only the current index,
// so playing on does not rewrite "selected".
void GameDirector::setLevelSelected(int index) {
    QxUserDefault::getInstance()->setIntegerForKey("selected", index);
    levelIndex_ = index;
}

int GameDirector::getLevelId() const { return levelAvailable(levelIndex_) ? levels_[levelIndex_] : -1; }

bool GameDirector::levelAvailable(int index) const { return index >= 0 && index < static_cast<int>(levels_.size()); }

void GameDirector::unlockNextLevel() {
    // The index after the level just won is also the count of levels won so far. Winning index 4
    // raises "completed" to 5; winning index 2 again later leaves it at 5.
    if (getLevelCompleted() < levelIndex_ + 1)
        QxUserDefault::getInstance()->setIntegerForKey("completed", levelIndex_ + 1);
}

void GameDirector::unlockAndLoadNextLevel() {
    unlockNextLevel();
    loadNextLevel();
}

bool GameDirector::nextLevelUnlocked(int) {
    // The next level must be both unlocked and there: on the last index, 67, the second test is 68
    // < 68, so the answer is no however much is completed.
    return getLevelCompleted() >= levelIndex_ + 1 && levelIndex_ + 1 < static_cast<int>(levels_.size());
}

// ---- scenes ----

void GameDirector::startLoading() {
    auto scene = Loading::createScene();
    engine::Director::getInstance()->runWithScene(scene);
    auto* layer = dynamic_cast<VellLayer*>(scene->getChildByTag(Loading::kTag));
    if (!layer) return;
    // The fade-out starts in the fade-in's call-back and the next scene is chosen in the
    // fade-out's, so neither fade is cut short. The scene owns the layer that the first call-back
    // holds by plain pointer.
    layer->fadeIn(2.5f, 1.0f, [layer] {
        layer->fadeOut(1.0f, 0.0f, [] {
            auto director = GameDirector::getInstance();
            // As unsigned, -1 becomes 4294967295, so one comparison with 67 catches both ends: 0
            // to 66 open their level, all else goes to the menu.
            const unsigned completed = static_cast<unsigned>(director->getLevelCompleted());
            // The last level opens through the menu; a corrupt negative value does too.
            if (completed < director->levels_.size() - 1)
                director->loadLevel(static_cast<int>(completed));
            else
                director->loadMenu();
        }, false);
    }, false);
}

void GameDirector::loadMenu() {
    auto* d = engine::Director::getInstance();
    auto scene = MainMenu::createScene();
    menuLayer_ = dynamic_cast<VellLayer*>(scene->getChildByTag(1));
    // The game scene goes with the scene the menu replaces; a level built now has no scene to report to.
    gameScene_ = nullptr;
    // Asked before presentScene can change the answer: a menu that is the very first screen gets
    // the longer fade.
    const bool first = d->getRunningScene() == nullptr;
    presentScene(scene);
    if (menuLayer_) menuLayer_->fadeIn(first ? 2.5f : 2.0f, 0.0f, nullptr, false);
}

void GameDirector::loadLevel(int index) {
    // An index outside the play order leaves the current screen and levelIndex_ untouched.
    if (!levelAvailable(index)) return;
    if (auto* analytics = services::Analytics::get())
        analytics->logEvent("LEVEL", "LEVEL_STARTED", std::to_string(index + 1), 0);
    levelIndex_ = index;
    const int id = levels_[index];
    auto scene = engine::Scene::create();
    auto gameScene = GameScene::create();
    if (!gameScene) return;
    scene->addChild(gameScene);
    gameScene_ = gameScene;
    // gameScene_ must already point to the new scene here, because getLevelById makes it the
    // level's delegate.
    gameScene->assignLevel(getLevelById(id));
    menuLayer_ = nullptr;
    presentScene(scene);
    gameScene->fadeIn(2.0f, 0.0f, nullptr, false);
}

engine::Ref<Level> GameDirector::getLevelById(int id) {
    // An id for which no level is made gives null, which callers have to expect.
    engine::Ref<Level> level = createLevel(id);
    if (!level) return nullptr;
    level->setLevelDelegate(gameScene_);
    return level;
}

void GameDirector::restartLevel() { loadLevel(levelIndex_); }

void GameDirector::loadNextLevel() {
    // After index 67 there is no next level, so winning the last one leads to the menu.
    if (levelAvailable(levelIndex_ + 1))
        loadLevel(levelIndex_ + 1);
    else
        loadMenu();
}

void GameDirector::switchPauseNextLevel() {
    const int next = levelIndex_ + 1;
    if (!levelAvailable(next)) return;
    switchPauseLevel(next);
}

void GameDirector::switchPausePreviousLevel() {
    const int previous = levelIndex_ - 1;
    // On the first level there is nothing before it: the index stays at 0 and no fade starts.
    if (previous < 0) {
        levelIndex_ = 0;
        return;
    }
    switchPauseLevel(previous);
}

void GameDirector::switchPauseLevel(int target) {
    levelIndex_ = target;
    // The choice is stored before the swap, so it holds even when there is no level on screen to
    // replace.
    setLevelSelected(target);
    Level* old = gameScene_ ? gameScene_->getLevel() : nullptr;
    if (!old) return;
    // Touches stay off until the new level has faded in, so a touch cannot start a second swap
    // halfway. Every way out of the call-back below must turn them on again, and the return above
    // comes before they go off.
    setTouch(false);
    old->fadeOut(0.25f, 0.1f, [target] {
        // Only the target is captured. The scene is looked up again because loadMenu may have
        // cleared it, or loadLevel replaced it, while the old level was fading.
        auto director = GameDirector::getInstance();
        GameScene* scene = director->gameScene_;
        if (!scene) return setTouch(true);
        // The old level goes while its own cover runs this call-back: keep it to the end.
        engine::Ref<Level> leaving(scene->getLevel());
        if (leaving) leaving->removeFromParent();
        // The old level is out of the scene before its successor is built and assigned. With
        // target 3 this builds id 4.
        engine::Ref<Level> level = director->getLevelById(director->levels_[target]);
        scene->assignLevel(level);
        if (level)
            level->fadeIn(0.25f, 0.0f, [] { setTouch(true); }, true);
        else
            setTouch(true);
    }, true);
}

void GameDirector::onRateButtonPress() { PlatformManager::openStorePage(); }

// ---- sound ----

void GameDirector::preloadSounds() {
    // Loads everything within this one call, unlike preloadSoundsAfterFirstFrame, which spreads
    // the effects over frames.
    auto* audio = engine::AudioEngine::getInstance();
    audio->preloadBackgroundMusic(kMusicFirst);
    audio->preloadBackgroundMusic(kMusicSecond);
    for (const char* effect : kEffects) audio->preloadEffect(effect);
}

void GameDirector::preloadSoundsAfterFirstFrame() {
    auto* audio = engine::AudioEngine::getInstance();
    audio->preloadBackgroundMusic(kMusicFirst);
    audio->preloadBackgroundMusic(kMusicSecond);
    // An effect played before its turn is decoded when it is played; its turn then costs nothing.
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    // Static, so the call-back can name it without capturing it and it outlives this call.
    static const std::string key = "preloadEffects";
    auto next = std::make_shared<size_t>(0); // the scheduler calls a copy of the call-back
    scheduler->schedule([scheduler, this, next](float) {
        // While no frame has been counted the step does nothing and keeps its place in the list.
        if (engine::Director::getInstance()->getTotalFrames() == 0) return;
        engine::AudioEngine::getInstance()->preloadEffect(kEffects[(*next)++]);
        // The step repeats without end unless it is stopped. After the 17th effect the counter
        // equals the size of the list, and another turn would read past its end.
        if (*next == std::size(kEffects)) scheduler->unschedule(key, this);
    }, this, 0.0f, -1, 0.0f, false, key);
}

void GameDirector::refreshSoundState() {
    auto* audio = engine::AudioEngine::getInstance();
    switch (getSoundState()) {
    case SOUND_AND_MUSIC:
    // Both music states share their volumes and differ only in the track that is started.
    case SOUND_AND_MUSIC_2:
        audio->setBackgroundMusicVolume(0.35f);
        audio->setEffectsVolume(1.0f);
        audio->playBackgroundMusic(getSoundState() == SOUND_AND_MUSIC ? kMusicFirst : kMusicSecond, true);
        break;
    // Music is silenced by its volume and not stopped. Nothing is started here either, so a launch
    // in this state plays no track.
    case ONLY_SOUND:
        audio->setBackgroundMusicVolume(0.0f);
        audio->setEffectsVolume(1.0f);
        break;
    case NO_MUSIC_NO_SOUND:
        audio->setBackgroundMusicVolume(0.0f);
        audio->setEffectsVolume(0.0f);
        break;
    // A stored number that is none of the states leaves volumes and music as they are.
    default: break;
    }
}

void GameDirector::setSoundState(int state) {
    // The state is stored first because refreshSoundState reads it back from the preferences.
    QxUserDefault::getInstance()->setIntegerForKey("SoundStatus", state);
    refreshSoundState();
}

int GameDirector::getSoundState() { return QxUserDefault::getInstance()->getIntegerForKey("SoundStatus", 0); }

void GameDirector::playSound(const std::string& name) {
    engine::AudioEngine::getInstance()->playEffect(name, false, 1.0f, 0.0f, 1.0f);
}

void GameDirector::preloadAssets() {
    auto* cache = engine::Director::getInstance()->getTextureCache();
    // The call-back is empty because nothing waits for these textures; the request is made only to
    // have them loaded early.
    for (const char* file : kPreloadTextures) cache->addImageAsync(file, [](engine::Texture*) {});
}

// ---- games service ----

void GameDirector::onConnectionStatusChanged(int status) {
    engine::logInfo("games service: connection status " + std::to_string(status));
    // Game reads this flag at launch to sign in by itself. Other statuses do not clear it, so a
    // dropped connection does not end that. The flush writes it out now instead of leaving it for
    // later.
    if (status == services::GamesService::kConnected) {
        QxUserDefault::getInstance()->setBoolForKey("gplayconnected", true);
        engine::KeyValueStore::getInstance()->flush();
    }
}

void GameDirector::onScoreSubmitted(const std::string& leaderboard, long score, bool) {
    // The result is only logged; stored progress does not depend on it.
    engine::logInfo("games service: score submitted to " + leaderboard + ": " + std::to_string(score));
}

void GameDirector::onIncrementalAchievementStep(const std::string&, int, bool) {}

} // namespace game
