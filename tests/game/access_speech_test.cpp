// Speech on the menus: a screen that comes to the front is named, the control the frame lands
// on is said, a setting with its value, again once pressed, in the game's language, and a
// message that shows for a moment as it shows; with
// speech off nothing at all is said. Also a fake voice of the host's: it is reached only once
// speech is on and something is said, and let go when speech goes off.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/Speech.h"
#include "game/access/AccessSettings.h"
#include "game/access/Narrator.h"
#include "game/access/Scanner.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/menus/AccessOptions.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Settings.h"
#include "game/toolkit/KeyFocus.h"
#include "game/toolkit/QxLanguage.h"
#include "menus_fixture.h"

namespace {

using engine::KeyCode;
using game::Access;
using game::GameDirector;
using game::KeyFocus;
using game::MainMenu;

// Every line the host's voice was given, and how often it was reached.
struct VoiceLog {
    std::vector<std::string> lines, languages;
    int connections = 0, alive = 0;
};

class FakeVoice : public engine::SpeechOutput {
public:
    explicit FakeVoice(VoiceLog* log) : log_(log) { ++log_->alive; }
    ~FakeVoice() override { --log_->alive; }
    void say(const std::string& text, const std::string& language) override {
        log_->lines.push_back(text);
        log_->languages.push_back(language);
    }

private:
    VoiceLog* log_;
};

class SpeechTest : public menus_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        KeyFocus::setKeysInUse(false);
        engine::Speech::setConnector([this] {
            ++voice_.connections;
            return std::make_unique<FakeVoice>(&voice_);
        });
        Access::load(); // the fresh store: every setting off
        game::Scanner::install();
        game::Narrator::install();
    }
    void TearDown() override {
        engine::Speech::setConnector(nullptr);
        Access::load();
        MenuFixture::TearDown();
    }
    MainMenu* openMenu() {
        auto prefs = game::QxUserDefault::getInstance();
        prefs->setIntegerForKey("completed", 2);
        prefs->setIntegerForKey("selected", 2);
        GameDirector::resetInstance();
        GameDirector::getInstance()->loadMenu();
        frames(120);
        return MainMenu::current();
    }
    static void press(KeyCode key) {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->keyPressed(key);
        events->keyReleased(key);
        frames(1);
    }
    // What was noted as said since the last call.
    static std::vector<std::string> said() {
        std::vector<std::string> lines;
        auto& log = engine::CallLog::instance();
        for (const auto& r : log.records())
            if (r.service == "speech") lines.push_back(r.args.at(0).text);
        log.clear();
        return lines;
    }
    VoiceLog voice_;
};

TEST_F(SpeechTest, TheScreensTheFramedControlsAndTheSettingsValuesAreSaid) {
    struct Case {
        game::lang_type language;
        std::vector<std::string> menu, framed, settings, pressed;
    };
    const Case cases[] = {
        {game::LANG_ENGLISH, {"Menu"}, {"Play", "Settings"}, {"Settings", "Speed: 100 %"}, {"Speed: 85 %"}},
        {game::LANG_FRENCH, {"Menu"}, {"Jouer", "Réglages"}, {"Réglages", "Vitesse: 100 %"}, {"Vitesse: 85 %"}},
        {game::LANG_RUSSIAN, {"Меню"}, {"Играть", "Настройки"}, {"Настройки", "Скорость: 100 %"}, {"Скорость: 85 %"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu.front());
        KeyFocus::setKeysInUse(false);
        game::QxLanguage::setLanguage(c.language);
        Access::setPace(100);
        Access::setSpeech(true);
        said();
        MainMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(said(), c.menu) << "the frame is hidden until an arrow is used";
        press(KeyCode::Left); // shows the frame on play
        press(KeyCode::Left); // and goes on to the gear
        EXPECT_EQ(said(), c.framed);
        press(KeyCode::Select);
        frames(130);
        game::Settings* settings = menu->getSettings();
        ASSERT_NE(settings, nullptr);
        // The frame down on the first option, which says its value.
        KeyFocus& focus = settings->getFocus();
        for (int i = 0; i < 4 && focus.focusedName() != "speed"; ++i) press(KeyCode::Down);
        ASSERT_EQ(focus.focusedName(), "speed");
        std::vector<std::string> lines = said();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), c.settings.front());
        EXPECT_EQ(lines.back(), c.settings.back());
        press(KeyCode::Select);
        EXPECT_EQ(said(), c.pressed);
        frames(60);
        EXPECT_EQ(said(), std::vector<std::string>{}) << "nothing said twice";
        EXPECT_EQ(voice_.lines.back(), c.pressed.back());
        EXPECT_EQ(voice_.languages.back(), game::QxLanguage::getCode(c.language));
        // Offline, the rate button flashes a message, and it is said as it shows.
        for (int i = 0; i < 6 && focus.focusedName() != "rate"; ++i) press(KeyCode::Up);
        ASSERT_EQ(focus.focusedName(), "rate");
        said();
        setenv("VELLORA_ONLINE", "0", 1);
        press(KeyCode::Select);
        unsetenv("VELLORA_ONLINE");
        EXPECT_EQ(said(), std::vector<std::string>{"No internet connection"});
    }
    EXPECT_EQ(voice_.connections, 1) << "the voice is reached once and kept";

    // Off: the voice is let go, nothing is said or noted, whatever the player does.
    Access::setSpeech(false);
    EXPECT_EQ(voice_.alive, 0);
    said();
    const size_t before = voice_.lines.size();
    KeyFocus::setKeysInUse(false);
    MainMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(KeyCode::Left);
    press(KeyCode::Left);
    press(KeyCode::Right);
    EXPECT_EQ(said(), std::vector<std::string>{});
    EXPECT_EQ(voice_.lines.size(), before);
    game::QxLanguage::setLanguage(game::LANG_ENGLISH);
}

TEST_F(SpeechTest, EveryControlOfEveryScreenHasAName) {
    // The names the screens give their controls, as speech says them in English.
    struct Case {
        const char* name;
        const char* said;
    };
    for (const Case c : {Case{"play", "Play"}, Case{"settings", "Settings"}, Case{"previous season", "Previous season"},
                         Case{"next season", "Next season"}, Case{"level 12", "Level 12"}, Case{"sound", "Sound: music and sound"},
                         Case{"previous level", "Previous level"}, Case{"next level", "Next level"}, Case{"menu", "Menu"},
                         Case{"rate", "Rate the game"}, Case{"resume", "Resume"}, Case{"pause", "Pause"},
                         Case{"close", "Close"}, Case{"leaderboards", "Leaderboards"}, Case{"facebook", "Facebook"}}) {
        EXPECT_EQ(game::Narrator::spokenName(c.name), c.said) << c.name;
    }
    // Every language has a word of its own for every line speech says.
    for (int l = 1; l < game::kLanguageCount; ++l)
        for (int k = game::KEY_SPEECH; k < game::kLangKeyCount; ++k) {
            const auto language = static_cast<game::lang_type>(l);
            const auto key = static_cast<game::lang_key>(k);
            EXPECT_FALSE(game::QxLanguage::getValue(language, key).empty()) << l << " " << k;
        }
}

} // namespace
