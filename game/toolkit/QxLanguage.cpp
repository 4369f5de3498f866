#include "game/toolkit/QxLanguage.h"

#include <array>

#include "game/frame/QxUserDefault.h"
#include "game/toolkit/LangListener.h"
#include "game/toolkit/QxLangInstance.h"

namespace game {

namespace {

using TextRow = std::array<const char*, kLangKeyCount>;

// One row per language, one column per key. The spaces are part of the texts: the rating
// question leaves room for a heart where "like" would be, and the snake hint leaves room
// for the word its level draws in front of it.
constexpr std::array<TextRow, kLanguageCount> kTexts = {{
    // English
    {"tap to hit", "blue", "No internet connection", "Do you      the game?", "English", "Rate",
     "          shoots first", "Skip", "Follow us", "Begin", "like"},
    // Spanish
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Español", "Tarifa",
     "          shoots first", "Skip", "Síguenos", "Begin", "like"},
    // Russian
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Русский", "Ставка",
     "          shoots first", "Skip", "Подписывайтесь на нас", "Begin", "like"},
    // Chinese
    {"点击击中", "蓝色", "没有网络连接", "你喜欢这款游戏吗?", "中文", "评价", "     第一次拍摄", "跳跃", "跟著我們",
     "Begin", "like"},
    // French
    {"appuyez pour frapper", "blue", "Pas de connexion internet", "Do you like the game?", "Français", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like"},
    // Italian
    {"tap to hit", "blue", "No internet connection", "Aimez-vous le jeu?", "Italiano", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like"},
    // Japanese
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "日本語", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like"},
}};

constexpr const char* kDefaultFont = "fonts/default.ttf";

bool isKnown(lang_type language) { return language >= LANG_ENGLISH && language <= LANG_JAPANESE; }

} // namespace

lang_type QxLanguage::getLanguage() {
    return static_cast<lang_type>(QxUserDefault::getInstance()->getIntegerForKey("qx_lang", 0));
}

void QxLanguage::setLanguage(lang_type language) {
    QxUserDefault::getInstance()->setIntegerForKey("qx_lang", language);
    if (LangListener* listener = QxLangInstance::getInstance()->getListener()) listener->languate_didChange(language);
}

std::string QxLanguage::getValue(lang_key key) { return getValue(getLanguage(), key); }

std::string QxLanguage::getValue(lang_type language, lang_key key) {
    // No screen asks for a key outside the table; answer such a slip with an empty text
    // rather than reading past the row.
    if (key < 0 || key >= kLangKeyCount) return {};
    const TextRow& row = kTexts[isKnown(language) ? language : LANG_ENGLISH];
    return row[key];
}

std::string QxLanguage::getFontName() { return getFontName(getLanguage()); }

std::string QxLanguage::getFontName(lang_type language) {
    switch (language) {
    case LANG_RUSSIAN:
        return "fonts/russian.ttf";
    case LANG_CHINESE:
    case LANG_JAPANESE:
        return "fonts/chinese_japanese.ttf";
    default:
        return kDefaultFont;
    }
}

void QxLanguage::setListener(LangListener* listener) { QxLangInstance::getInstance()->setListener(listener); }

} // namespace game
