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
// for the word its level draws in front of it. The settings' own words follow the first
// eleven, each row in its own language.
constexpr std::array<TextRow, kLanguageCount> kTexts = {{
    // English
    {"tap to hit", "blue", "No internet connection", "Do you      the game?", "English", "Rate",
     "          shoots first", "Skip", "Follow us", "Begin", "like",
     "Speed", "Scanning", "Slow motion", "High contrast", "Reduced motion", "Keys", "on", "off", "hold", "toggle", "Press the key for", "tap", "back", "menu"},
    // Spanish
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Español", "Tarifa",
     "          shoots first", "Skip", "Síguenos", "Begin", "like",
     "Velocidad", "Escaneo", "Cámara lenta", "Alto contraste", "Menos movimiento", "Teclas", "sí", "no", "mantener", "alternar", "Pulsa la tecla para", "tocar", "atrás", "menú"},
    // Russian
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Русский", "Ставка",
     "          shoots first", "Skip", "Подписывайтесь на нас", "Begin", "like",
     "Скорость", "Сканирование", "Замедление", "Высокий контраст", "Меньше движения", "Клавиши", "вкл", "выкл", "удерживать", "переключать", "Нажмите клавишу:", "нажатие", "назад", "меню"},
    // Chinese
    {"点击击中", "蓝色", "没有网络连接", "你喜欢这款游戏吗?", "中文", "评价", "     第一次拍摄", "跳跃", "跟著我們",
     "Begin", "like",
     "速度", "扫描", "慢动作", "高对比度", "减少动态", "按键", "开", "关", "按住", "切换", "请按这个键：", "点击", "返回", "菜单"},
    // French
    {"appuyez pour frapper", "blue", "Pas de connexion internet", "Do you like the game?", "Français", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "Vitesse", "Balayage", "Ralenti", "Contraste élevé", "Moins d'animations", "Touches", "oui", "non", "maintenir", "basculer", "Appuyez sur la touche :", "toucher", "retour", "menu"},
    // Italian
    {"tap to hit", "blue", "No internet connection", "Aimez-vous le jeu?", "Italiano", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "Velocità", "Scansione", "Rallentatore", "Contrasto elevato", "Meno movimento", "Tasti", "sì", "no", "tenere", "alternare", "Premi il tasto per", "tocco", "indietro", "menu"},
    // Japanese
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "日本語", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "速さ", "スキャン", "スロー", "ハイコントラスト", "動きを減らす", "キー", "オン", "オフ", "長押し", "切り替え", "キーを押してください：", "タップ", "戻る", "メニュー"},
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
