/*
 * Runs the launch step by step, then stops and restarts the animation on the trips to the
 * background and back. The launch settles the stored progress first, because the director and the
 * choice of the first screen both read it. Input helpers, sound, services, the view and the asset
 * paths follow, and the first screen comes last. start_ bends this order for runs that open a
 * level or the menu directly, and its pinned keys keep their stored values.
 */
#include "game/frame/Game.h"

#include "game/frame/Counter.h"

#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "game/access/AccessSettings.h"
#include "game/access/Narrator.h"
#include "game/access/Scanner.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/SpaceDirector.h"
#include "game/platform/PlatformManager.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace game {

engine::SurfaceAttributes Game::surfaceAttributes() const {
    engine::SurfaceAttributes a;
    a.red = a.green = a.blue = a.alpha = 8;
    a.depth = 24;
    a.stencil = 8;
    return a;
}

const std::vector<std::string>& Game::reminderTexts() {
    static const std::vector<std::string> texts = {"Continue your journey...", "Continue your journey with Vellora"};
    return texts;
}

void Game::push_notifications_reset(int) {
    PlatformManager::push_cancelAll();
    // "completed" is also the number of levels won, so with 66 or more of the 68 behind the player
    // the old reminder is cancelled and no new one is set; at 65 one still is.
    if (GameDirector::getInstance()->getLevelCompleted() > 65) return;
    const auto& pool = reminderTexts();
    const int pick = engine::Random::intInRange(0, static_cast<int>(pool.size()) - 1);
    PlatformManager::push_set(0, 86400, pool[static_cast<size_t>(pick)]);
}

bool Game::applicationDidFinishLaunching() {
    auto prefs = QxUserDefault::getInstance();
    push_notifications_reset(0);
    auto director = GameDirector::getInstance();

    auto pinned = [this](const char* key) { return start_.pinned.count(key) != 0; };
    // The flag reads false until a launch has stored true here, so true means that the game has
    // been launched before.
    if (!prefs->getBoolForKey("firstLaunch", false)) {
        if (!pinned("firstLaunch")) prefs->setBoolForKey("firstLaunch", true);
        if (!pinned("SoundStatus")) prefs->setIntegerForKey("SoundStatus", 0);
    }
    // Opens the pause bar's count at the furthest level: with "completed" at 5, the index becomes
    // 5, the sixth level. The call also moves the index that the director took from the store when
    // it was built, so a pinned "selected" keeps that earlier one.
    if (!pinned("selected")) director->setLevelSelected(director->getLevelCompleted());
    if (!pinned("Session")) prefs->setIntegerForKey("Session", nextCount(prefs->getIntegerForKey("Session", 0)));

    Access::load();
    Scanner::install();
    Narrator::install();
    director->preloadSoundsAfterFirstFrame();
    // Starts the music of the stored sound state, so it follows the call that opens the music
    // files.
    director->refreshSoundState();

    if (auto* analytics = services::Analytics::get()) {
        analytics->init();
        analytics->startSession();
    }
    auto* games = services::GamesService::get();
    if (games) games->init();
    // Signs in unasked only when an earlier connection was recorded by
    // GameDirector::onConnectionStatusChanged.
    if (prefs->getBoolForKey("gplayconnected", false) && games) games->signIn();

    auto* engineDirector = engine::Director::getInstance();
    if (!engineDirector->hasView()) engineDirector->createView("Vellora");
    engineDirector->setDisplayStats(false);

    auto space = SpaceDirector::getInstance();
    // The textures that preloadAssets asks for have names relative to these paths, so the paths
    // must be set before it runs.
    engine::FileUtils::getInstance()->setSearchPaths(space->getResourceSearchPaths());
    engineDirector->setContentScaleFactor(space->getContentScaleFactor());

    director->preloadAssets();
    engineDirector->setAnimationInterval(1.0 / 60.0);

    // A level wins over the menu when both are set. 0 is the first level, which is why "none" is
    // -1.
    if (start_.level >= 0)
        director->loadLevel(start_.level);
    else if (start_.menu)
        director->loadMenu();
    else
        director->startLoading();
    return true;
}

// Sound is left alone: the host pauses the device with the process.
void Game::applicationDidEnterBackground() { engine::Director::getInstance()->stopAnimation(); }

void Game::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    // Setting the reminder anew on each return makes its day count from the latest one.
    push_notifications_reset(0);
}

} // namespace game
