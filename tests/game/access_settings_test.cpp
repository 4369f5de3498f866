// The settings that open the game to more players: off in a fresh store and left out of it
// until chosen, kept once chosen, put to work at once (the pace), and the keys also in
// keys.json in the data folder, which a player may write by hand.
#include <fstream>
#include <string>

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/KeyBindings.h"
#include "game/access/AccessSettings.h"
#include "game/frame/QxUserDefault.h"
#include "headless_fixture.h"
#include "tests/support/FileText.h"

namespace {

using engine::KeyBindings;
using engine::KeyRole;
using game::Access;

class AccessSettingsTest : public game_test::HeadlessFixture {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        startDirector();
        dir_ = openFreshStore("vellora-access-");
        Access::load();
    }
    void TearDown() override {
        engine::KeyValueStore::getInstance()->clearForTests();
        Access::load();
        KeyBindings::get().reset();
        engine::Director::resetInstance();
        engine::KeyValueStore::getInstance()->close();
        std::filesystem::remove_all(dir_);
        engine::setLogQuiet(false);
    }
    std::filesystem::path keysFile() const { return dir_ / "keys.json"; }
    std::filesystem::path dir_;
};

TEST_F(AccessSettingsTest, AFreshStoreHasEverySettingOffAndGainsNoEntry) {
    const game::AccessSettings& s = Access::get();
    EXPECT_EQ(s.pace, 100);
    EXPECT_FALSE(s.scanning());
    EXPECT_FALSE(s.slowToggle);
    EXPECT_FALSE(s.highContrast);
    EXPECT_FALSE(s.reducedMotion);
    EXPECT_EQ(KeyBindings::get().roleOfKey(SDLK_SPACE), KeyRole::Tap);
    EXPECT_DOUBLE_EQ(engine::Director::getInstance()->getScheduler()->getPace(), 1.0);
    EXPECT_TRUE(game::QxUserDefault::getInstance()->plainEntries().empty());
    EXPECT_FALSE(std::filesystem::exists(keysFile()));
}

TEST_F(AccessSettingsTest, ChoicesAreKeptAndComeBackAtTheNextStart) {
    Access::setPace(70);
    Access::setScanStep(1500);
    Access::setSlowToggle(true);
    Access::setHighContrast(true);
    Access::setReducedMotion(true);
    ASSERT_TRUE(Access::chooseKey(KeyRole::Tap, SDLK_z));
    ASSERT_TRUE(Access::chooseButton(KeyRole::Back, SDL_CONTROLLER_BUTTON_Y));
    engine::KeyValueStore::getInstance()->flush();
    KeyBindings::get().reset();
    engine::Director::getInstance()->getScheduler()->setPace(1.0);
    Access::setHostReducedMotion(false);

    Access::load();
    const game::AccessSettings& s = Access::get();
    EXPECT_EQ(s.pace, 70);
    EXPECT_EQ(s.scanStepMs, 1500);
    EXPECT_EQ(s.scanStepFrames(), 90);
    EXPECT_TRUE(s.slowToggle);
    EXPECT_TRUE(s.highContrast);
    EXPECT_TRUE(Access::reducedMotion());
    EXPECT_DOUBLE_EQ(engine::Director::getInstance()->getScheduler()->getPace(), 0.7);
    EXPECT_EQ(KeyBindings::get().roleOfKey(SDLK_z), KeyRole::Tap);
    EXPECT_EQ(KeyBindings::get().roleOfButton(SDL_CONTROLLER_BUTTON_Y), KeyRole::Back);
    // The keys file says the same, in names a player can read and write.
    const std::string file = test_support::readAll(keysFile());
    EXPECT_NE(file.find("\"tap\": \"Z\""), std::string::npos) << file;
    EXPECT_NE(file.find("\"padBack\": \"y\""), std::string::npos) << file;
}

TEST_F(AccessSettingsTest, TheCyclesOfTheSettingsButtonsWrapRound) {
    struct Case {
        int (*next)(int);
        int from, to;
    };
    const Case cases[] = {{Access::nextPace, 100, 85},
                          {Access::nextPace, 50, 100},
                          {Access::nextPace, 60, 100},
                          {Access::nextScanStep, 0, 750},
                          {Access::nextScanStep, 3000, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.next(c.from), c.to) << c.from;
    // Out of range values are brought into it, never stored as they came.
    Access::setPace(20);
    EXPECT_EQ(Access::get().pace, 50);
    Access::setScanStep(100);
    EXPECT_EQ(Access::get().scanStepMs, 750);
}

TEST_F(AccessSettingsTest, AHandWrittenKeysFileIsReadAtStartAndABadOneChangesNothing) {
    struct Case {
        const char* what;
        const char* text;
        SDL_Keycode tapKey;  // plays the tap afterwards (SDLK_UNKNOWN: none beyond Space)
        SDL_Keycode backKey; // plays the back key afterwards
        int logged;          // lines said
    };
    const Case cases[] = {
        {"keys by their names", R"({"tap": "Q", "back": "Delete", "menu": "M"})", SDLK_q, SDLK_DELETE, 0},
        {"an empty name leaves the role to its own keys", R"({"tap": "", "back": "Tab"})", SDLK_UNKNOWN, SDLK_TAB, 0},
        {"a name of no key is said and skipped", R"({"tap": "Hyperspace", "back": "Tab"})", SDLK_UNKNOWN, SDLK_TAB, 1},
        {"an arrow cannot be chosen", R"({"tap": "Left"})", SDLK_UNKNOWN, SDLK_ESCAPE, 0},
        {"not JSON", "tap = Q", SDLK_UNKNOWN, SDLK_ESCAPE, 1},
        {"not an object", R"(["Q"])", SDLK_UNKNOWN, SDLK_ESCAPE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::writeAll(keysFile(), c.text);
        const int before = engine::logOnceCount();
        Access::load();
        EXPECT_EQ(engine::logOnceCount() - before, c.logged);
        if (c.tapKey != SDLK_UNKNOWN) {
            EXPECT_EQ(KeyBindings::get().roleOfKey(c.tapKey), KeyRole::Tap);
        }
        EXPECT_EQ(KeyBindings::get().roleOfKey(SDLK_SPACE), KeyRole::Tap);
        EXPECT_EQ(KeyBindings::get().roleOfKey(c.backKey), KeyRole::Back);
        EXPECT_EQ(KeyBindings::get().roleOfKey(SDLK_LEFT), KeyRole::None);
        // The file is the player's: read, never rewritten or moved at start.
        EXPECT_EQ(test_support::readAll(keysFile()), c.text);
    }
}

} // namespace
