#include "game/access/Narrator.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Speech.h"
#include "engine/scene/Label.h"
#include "game/access/AccessSettings.h"
#include "game/access/Scanner.h"
#include "game/frame/GameDirector.h"
#include "game/frame/SoundState.h"
#include "game/gameplay/Level.h"
#include "game/menus/AccessOptions.h"
#include "game/menus/AccountOptions.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Settings.h"
#include "game/play/GameScene.h"
#include "game/toolkit/KeyFocus.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {
const char* const kScheduleKey = "Narrator";
int gScheduleTarget = 0; // what the update is scheduled for: nothing but an address

// Where the player was last told they are, and the control last said there; the level in
// play and the index last told as begun (-1: none since the menu).
std::string gPlace;
const Level* gLevel = nullptr;
int gLevelIndex = -1;
const engine::Node* gControl = nullptr;
std::string gControlText;

std::string word(lang_key key) { return QxLanguage::getValue(key); }

void say(const std::string& text) { engine::Speech::say(text, QxLanguage::getCode()); }

void forget() {
    gPlace.clear();
    gLevel = nullptr;
    gLevelIndex = -1;
    gControl = nullptr;
    gControlText.clear();
}

std::string levelWords(int n) { return word(KEY_SAY_LEVEL) + " " + std::to_string(n); }

std::string soundWords() {
    const int state = GameDirector::getInstance()->getSoundState();
    return word(KEY_SAY_SOUND) + ": " +
           word(state == ONLY_SOUND          ? KEY_SAY_SOUND_ONLY
                : state == NO_MUSIC_NO_SOUND ? KEY_OFF
                                             : KEY_SAY_MUSIC_AND_SOUND);
}

// The screen in front as speech names it, or "" between screens.
std::string placeNow(const std::string& focusScreen) {
    if (GameScene::getRunning()) return focusScreen == "pause" || focusScreen == "rate" ? focusScreen : "level";
    if (MainMenu::current()) return focusScreen;
    return "";
}

// A level's own texts (a lesson's hint), as one would read them: words apart by one space.
std::vector<std::string> levelTexts() {
    std::vector<std::string> texts;
    GameScene* scene = GameScene::getRunning();
    if (!scene || !scene->getLevel()) return texts;
    for (const auto& child : scene->getLevel()->getChildren()) {
        const auto* label = dynamic_cast<const engine::Label*>(child.get());
        if (!label) continue;
        std::istringstream words(label->getString());
        std::string text;
        for (std::string w; words >> w;) text += (text.empty() ? "" : " ") + w;
        if (!text.empty()) texts.push_back(text);
    }
    return texts;
}

std::string placeWords(const std::string& place) {
    if (place == "menu") return word(KEY_SAY_MENU);
    if (place == "settings") return word(KEY_SAY_SETTINGS);
    if (place == "pause") return word(KEY_SAY_PAUSED);
    if (place == "rate") return word(KEY_SAY_RATE_QUESTION);
    if (place == "level") return levelWords(GameDirector::getInstance()->getLevelIndex() + 1);
    return "";
}
} // namespace

void Narrator::install() {
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    if (!scheduler->isScheduled(kScheduleKey, &gScheduleTarget))
        scheduler->schedule([](float) { update(); }, &gScheduleTarget, 0, -1, 0, false, kScheduleKey);
    forget();
}

void Narrator::levelCompleted(int n) {
    if (!Access::get().speech) return;
    say(levelWords(n) + " " + word(KEY_SAY_COMPLETED));
}

void Narrator::sayShown(const std::string& text) {
    if (Access::get().speech) say(text);
}

std::string Narrator::spokenName(const std::string& name) {
    static const struct {
        const char* name;
        lang_key key;
    } kNames[] = {
        {"play", KEY_SAY_PLAY},
        {"settings", KEY_SAY_SETTINGS},
        {"previous season", KEY_SAY_PREVIOUS_SEASON},
        {"next season", KEY_SAY_NEXT_SEASON},
        {"previous level", KEY_SAY_PREVIOUS_LEVEL},
        {"next level", KEY_SAY_NEXT_LEVEL},
        {"rate", KEY_SAY_RATE},
        {"leaderboards", KEY_SAY_LEADERBOARDS},
        {"close", KEY_SAY_CLOSE},
        {"menu", KEY_SAY_MENU},
        {"resume", KEY_SAY_RESUME},
        {"pause", KEY_SAY_PAUSE},
    };
    for (const auto& n : kNames)
        if (name == n.name) return word(n.key);
    if (name == "sound") return soundWords();
    if (name == "facebook") return "Facebook";
    if (name == "twitter") return "Twitter";
    constexpr const char* kLevel = "level ";
    if (name.rfind(kLevel, 0) == 0) return word(KEY_SAY_LEVEL) + name.substr(std::strlen(kLevel) - 1);
    // The settings' own options say themselves: the setting and its value as shown.
    if (MainMenu* menu = MainMenu::current())
        if (Settings* settings = menu->getSettings()) {
            if (AccessOptions* options = settings->getAccessOptions())
                if (std::string text = options->textOf(name.c_str()); !text.empty()) return text;
            // And so do the account's, with a games server.
            if (AccountOptions* account = settings->getAccountOptions())
                if (std::string text = account->textOf(name.c_str()); !text.empty()) return text;
        }
    return name;
}

void Narrator::update() {
    if (!Access::get().speech) {
        forget();
        return;
    }
    engine::Speech::poll();
    std::string screen;
    KeyFocus* focus = Scanner::screenFocus(&screen);
    // A level begins once its own scene is in front (the one before fades out first): its
    // number and its hint, but not again for each attempt at it.
    if (GameScene* scene = GameScene::getRunning()) {
        const int index = GameDirector::getInstance()->getLevelIndex();
        if (scene->getLevel() != gLevel) {
            gLevel = scene->getLevel();
            if (gLevel && index != gLevelIndex) {
                gLevelIndex = index;
                gPlace = "level";
                gControl = nullptr;
                gControlText.clear();
                say(levelWords(index + 1));
                for (const std::string& text : levelTexts()) say(text);
            }
        }
    } else if (MainMenu::current()) {
        gLevel = nullptr;
        gLevelIndex = -1;
    }
    const std::string place = placeNow(screen);
    if (!place.empty() && place != gPlace) {
        gPlace = place;
        gControl = nullptr; // the new screen's control is said after its name
        gControlText.clear();
        say(placeWords(place));
    }
    if (!focus || !focus->isShown()) {
        gControl = nullptr;
        gControlText.clear();
        return;
    }
    const std::string text = spokenName(focus->focusedName());
    if (focus->focused() == gControl && text == gControlText) return;
    gControl = focus->focused();
    gControlText = text;
    say(text);
}

} // namespace game
