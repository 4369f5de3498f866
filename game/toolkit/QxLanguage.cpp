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
// eleven, each row in its own language, and then what speech says.
constexpr std::array<TextRow, kLanguageCount> kTexts = {{
    // English
    {"tap to hit", "blue", "No internet connection", "Do you      the game?", "English", "Rate",
     "          shoots first", "Skip", "Follow us", "Begin", "like",
     "Speed", "Scanning", "Slow motion", "High contrast", "Reduced motion", "Keys", "on", "off", "hold", "toggle", "Press the key for", "tap", "back", "menu",
     "Speech", "Text size", "Mono sound", "Menu", "Settings", "Paused", "Level", "completed", "Play", "Sound", "music and sound", "sound only", "Previous season", "Next season", "Previous level", "Next level", "Rate the game", "Leaderboards", "Close", "Resume", "Pause", "Do you like the game?"},
    // Spanish
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Español", "Tarifa",
     "          shoots first", "Skip", "Síguenos", "Begin", "like",
     "Velocidad", "Escaneo", "Cámara lenta", "Alto contraste", "Menos movimiento", "Teclas", "sí", "no", "mantener", "alternar", "Pulsa la tecla para", "tocar", "atrás", "menú",
     "Voz", "Tamaño del texto", "Sonido mono", "Menú", "Ajustes", "En pausa", "Nivel", "completado", "Jugar", "Sonido", "música y sonido", "solo sonido", "Temporada anterior", "Temporada siguiente", "Nivel anterior", "Nivel siguiente", "Valorar el juego", "Clasificaciones", "Cerrar", "Continuar", "Pausa", "¿Te gusta el juego?"},
    // Russian
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Русский", "Ставка",
     "          shoots first", "Skip", "Подписывайтесь на нас", "Begin", "like",
     "Скорость", "Сканирование", "Замедление", "Высокий контраст", "Меньше движения", "Клавиши", "вкл", "выкл", "удерживать", "переключать", "Нажмите клавишу:", "нажатие", "назад", "меню",
     "Озвучивание", "Размер текста", "Моно звук", "Меню", "Настройки", "Пауза", "Уровень", "пройден", "Играть", "Звук", "музыка и звук", "только звук", "Предыдущий сезон", "Следующий сезон", "Предыдущий уровень", "Следующий уровень", "Оценить игру", "Таблицы рекордов", "Закрыть", "Продолжить", "Пауза", "Вам нравится игра?"},
    // Chinese
    {"点击击中", "蓝色", "没有网络连接", "你喜欢这款游戏吗?", "中文", "评价", "     第一次拍摄", "跳跃", "跟著我們",
     "Begin", "like",
     "速度", "扫描", "慢动作", "高对比度", "减少动态", "按键", "开", "关", "按住", "切换", "请按这个键：", "点击", "返回", "菜单",
     "语音", "文字大小", "单声道", "菜单", "设置", "已暂停", "关卡", "完成", "开始", "声音", "音乐和音效", "仅音效", "上一季", "下一季", "上一关", "下一关", "评价游戏", "排行榜", "关闭", "继续", "暂停", "你喜欢这款游戏吗?"},
    // French
    {"appuyez pour frapper", "blue", "Pas de connexion internet", "Do you like the game?", "Français", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "Vitesse", "Balayage", "Ralenti", "Contraste élevé", "Moins d'animations", "Touches", "oui", "non", "maintenir", "basculer", "Appuyez sur la touche :", "toucher", "retour", "menu",
     "Voix", "Taille du texte", "Son mono", "Menu", "Réglages", "En pause", "Niveau", "terminé", "Jouer", "Son", "musique et son", "son seul", "Saison précédente", "Saison suivante", "Niveau précédent", "Niveau suivant", "Noter le jeu", "Classements", "Fermer", "Reprendre", "Pause", "Aimez-vous le jeu ?"},
    // Italian
    {"tap to hit", "blue", "No internet connection", "Aimez-vous le jeu?", "Italiano", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "Velocità", "Scansione", "Rallentatore", "Contrasto elevato", "Meno movimento", "Tasti", "sì", "no", "tenere", "alternare", "Premi il tasto per", "tocco", "indietro", "menu",
     "Voce", "Dimensione testo", "Audio mono", "Menu", "Impostazioni", "In pausa", "Livello", "completato", "Gioca", "Suono", "musica e suono", "solo suono", "Stagione precedente", "Stagione successiva", "Livello precedente", "Livello successivo", "Valuta il gioco", "Classifiche", "Chiudi", "Riprendi", "Pausa", "Ti piace il gioco?"},
    // Japanese
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "日本語", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "速さ", "スキャン", "スロー", "ハイコントラスト", "動きを減らす", "キー", "オン", "オフ", "長押し", "切り替え", "キーを押してください：", "タップ", "戻る", "メニュー",
     "読み上げ", "文字の大きさ", "モノラル", "メニュー", "設定", "一時停止中", "レベル", "クリア", "プレイ", "サウンド", "音楽と効果音", "効果音のみ", "前のシーズン", "次のシーズン", "前のレベル", "次のレベル", "ゲームを評価", "ランキング", "閉じる", "再開", "一時停止", "このゲームは好きですか？"},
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

std::string QxLanguage::getCode() { return getCode(getLanguage()); }

std::string QxLanguage::getCode(lang_type language) {
    static constexpr const char* kCodes[kLanguageCount] = {"en", "es", "ru", "zh", "fr", "it", "ja"};
    return kCodes[isKnown(language) ? language : LANG_ENGLISH];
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
