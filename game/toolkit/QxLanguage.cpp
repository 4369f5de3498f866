/*
 * Looks up the game's fixed texts by language and key, and gives a language's code and font file.
 * The chosen language lives in the user defaults and is read again at each lookup, so nothing here
 * has to be refreshed when it changes. The overloads without a language fetch the stored one and
 * pass it to the overload that does the work. A number that names no language is tolerated
 * throughout: texts, codes and fonts then come out as for English. A change goes through
 * setLanguage, which also calls the single listener kept in QxLangInstance.
 */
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
// eleven, each row in its own language, then what speech says, and then a games server's words.
constexpr std::array<TextRow, kLanguageCount> kTexts = {{
    // English
    {"tap to hit", "blue", "No internet connection", "Do you      the game?", "English", "Rate",
     "          shoots first", "Skip", "Follow us", "Begin", "like",
     "Speed", "Scanning", "Slow motion", "High contrast", "Reduced motion", "Keys", "on", "off", "hold", "toggle", "Press the key for", "tap", "back", "menu",
     "Speech", "Text size", "Mono sound", "Menu", "Settings", "Paused", "Level", "completed", "Play", "Sound", "music and sound", "sound only", "Previous season", "Next season", "Previous level", "Next level", "Rate the game", "Leaderboards", "Close", "Resume", "Pause", "Do you like the game?",
     "Waiting for the games server", "The games server does not answer", "rank {1} of {2}", "a player", "name", "show a link code", "enter a link code", "delete my account", "Delete this account and all the server keeps of it?", "yes", "no", "Type a name, then Return", "Type the other device's code, then Return", "Asking the games server", "The name is saved", "Another player has that name", "That name cannot be used", "Code for another device: {1} (10 minutes)", "This device plays on that account now", "That code is unknown, used or expired", "The account is deleted", "The games server does not answer", "Too many tries: wait a moment", "The games server refused it"},
    // Spanish
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Español", "Tarifa",
     "          shoots first", "Skip", "Síguenos", "Begin", "like",
     "Velocidad", "Escaneo", "Cámara lenta", "Alto contraste", "Menos movimiento", "Teclas", "sí", "no", "mantener", "alternar", "Pulsa la tecla para", "tocar", "atrás", "menú",
     "Voz", "Tamaño del texto", "Sonido mono", "Menú", "Ajustes", "En pausa", "Nivel", "completado", "Jugar", "Sonido", "música y sonido", "solo sonido", "Temporada anterior", "Temporada siguiente", "Nivel anterior", "Nivel siguiente", "Valorar el juego", "Clasificaciones", "Cerrar", "Continuar", "Pausa", "¿Te gusta el juego?",
     "Esperando al servidor de juegos", "El servidor de juegos no responde", "puesto {1} de {2}", "un jugador", "nombre", "mostrar un código", "introducir un código", "borrar mi cuenta", "¿Borrar esta cuenta y todo lo que el servidor guarda de ella?", "sí", "no", "Escribe un nombre y pulsa Intro", "Escribe el código del otro dispositivo y pulsa Intro", "Preguntando al servidor de juegos", "El nombre está guardado", "Otro jugador tiene ese nombre", "Ese nombre no se puede usar", "Código para otro dispositivo: {1} (10 minutos)", "Este dispositivo juega ahora en esa cuenta", "Ese código es desconocido, ya usado o caducado", "La cuenta está borrada", "El servidor de juegos no responde", "Demasiados intentos: espera un momento", "El servidor de juegos lo rechazó"},
    // Russian
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "Русский", "Ставка",
     "          shoots first", "Skip", "Подписывайтесь на нас", "Begin", "like",
     "Скорость", "Сканирование", "Замедление", "Высокий контраст", "Меньше движения", "Клавиши", "вкл", "выкл", "удерживать", "переключать", "Нажмите клавишу:", "нажатие", "назад", "меню",
     "Озвучивание", "Размер текста", "Моно звук", "Меню", "Настройки", "Пауза", "Уровень", "пройден", "Играть", "Звук", "музыка и звук", "только звук", "Предыдущий сезон", "Следующий сезон", "Предыдущий уровень", "Следующий уровень", "Оценить игру", "Таблицы рекордов", "Закрыть", "Продолжить", "Пауза", "Вам нравится игра?",
     "Ждём игровой сервер", "Игровой сервер не отвечает", "место {1} из {2}", "игрок", "имя", "показать код", "ввести код", "удалить мой аккаунт", "Удалить этот аккаунт и всё, что сервер о нём хранит?", "да", "нет", "Введите имя и нажмите Enter", "Введите код другого устройства и нажмите Enter", "Спрашиваем игровой сервер", "Имя сохранено", "Это имя уже занято", "Это имя нельзя использовать", "Код для другого устройства: {1} (10 минут)", "Теперь это устройство играет в том аккаунте", "Код неизвестен, уже использован или истёк", "Аккаунт удалён", "Игровой сервер не отвечает", "Слишком много попыток: подождите", "Игровой сервер отказал"},
    // Chinese
    {"点击击中", "蓝色", "没有网络连接", "你喜欢这款游戏吗?", "中文", "评价", "     第一次拍摄", "跳跃", "跟著我們",
     "Begin", "like",
     "速度", "扫描", "慢动作", "高对比度", "减少动态", "按键", "开", "关", "按住", "切换", "请按这个键：", "点击", "返回", "菜单",
     "语音", "文字大小", "单声道", "菜单", "设置", "已暂停", "关卡", "完成", "开始", "声音", "音乐和音效", "仅音效", "上一季", "下一季", "上一关", "下一关", "评价游戏", "排行榜", "关闭", "继续", "暂停", "你喜欢这款游戏吗?",
     "正在等待游戏服务器", "游戏服务器没有响应", "第 {1} 名，共 {2} 人", "一位玩家", "名字", "显示关联码", "输入关联码", "删除我的账户", "删除此账户以及服务器保存的全部内容？", "是", "否", "输入名字，然后按回车", "输入另一台设备的关联码，然后按回车", "正在询问游戏服务器", "名字已保存", "其他玩家已使用这个名字", "这个名字不能使用", "另一台设备的关联码：{1}（10 分钟）", "此设备现在使用那个账户", "关联码未知、已使用或已过期", "账户已删除", "游戏服务器没有响应", "尝试次数太多：请稍候", "游戏服务器拒绝了"},
    // French
    {"appuyez pour frapper", "blue", "Pas de connexion internet", "Do you like the game?", "Français", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "Vitesse", "Balayage", "Ralenti", "Contraste élevé", "Moins d'animations", "Touches", "oui", "non", "maintenir", "basculer", "Appuyez sur la touche :", "toucher", "retour", "menu",
     "Voix", "Taille du texte", "Son mono", "Menu", "Réglages", "En pause", "Niveau", "terminé", "Jouer", "Son", "musique et son", "son seul", "Saison précédente", "Saison suivante", "Niveau précédent", "Niveau suivant", "Noter le jeu", "Classements", "Fermer", "Reprendre", "Pause", "Aimez-vous le jeu ?",
     "En attente du serveur de jeu", "Le serveur de jeu ne répond pas", "rang {1} sur {2}", "un joueur", "nom", "afficher un code", "saisir un code", "supprimer mon compte", "Supprimer ce compte et tout ce que le serveur en garde ?", "oui", "non", "Tapez un nom, puis Entrée", "Tapez le code de l'autre appareil, puis Entrée", "Le serveur de jeu est interrogé", "Le nom est enregistré", "Un autre joueur a ce nom", "Ce nom ne peut pas être utilisé", "Code pour un autre appareil : {1} (10 minutes)", "Cet appareil joue maintenant sur ce compte", "Ce code est inconnu, déjà utilisé ou expiré", "Le compte est supprimé", "Le serveur de jeu ne répond pas", "Trop d'essais : attendez un instant", "Le serveur de jeu l'a refusé"},
    // Italian
    {"tap to hit", "blue", "No internet connection", "Aimez-vous le jeu?", "Italiano", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "Velocità", "Scansione", "Rallentatore", "Contrasto elevato", "Meno movimento", "Tasti", "sì", "no", "tenere", "alternare", "Premi il tasto per", "tocco", "indietro", "menu",
     "Voce", "Dimensione testo", "Audio mono", "Menu", "Impostazioni", "In pausa", "Livello", "completato", "Gioca", "Suono", "musica e suono", "solo suono", "Stagione precedente", "Stagione successiva", "Livello precedente", "Livello successivo", "Valuta il gioco", "Classifiche", "Chiudi", "Riprendi", "Pausa", "Ti piace il gioco?",
     "In attesa del server di gioco", "Il server di gioco non risponde", "posizione {1} su {2}", "un giocatore", "nome", "mostra un codice", "inserisci un codice", "elimina il mio account", "Eliminare questo account e tutto ciò che il server ne conserva?", "sì", "no", "Scrivi un nome, poi Invio", "Scrivi il codice dell'altro dispositivo, poi Invio", "Il server di gioco è interpellato", "Il nome è salvato", "Un altro giocatore ha quel nome", "Quel nome non si può usare", "Codice per un altro dispositivo: {1} (10 minuti)", "Questo dispositivo ora gioca su quell'account", "Il codice è sconosciuto, già usato o scaduto", "L'account è eliminato", "Il server di gioco non risponde", "Troppi tentativi: attendi un momento", "Il server di gioco l'ha rifiutato"},
    // Japanese
    {"tap to hit", "blue", "No internet connection", "Do you like the game?", "日本語", "Taux",
     "          shoots first", "Skip", "Suivez-nous", "Begin", "like",
     "速さ", "スキャン", "スロー", "ハイコントラスト", "動きを減らす", "キー", "オン", "オフ", "長押し", "切り替え", "キーを押してください：", "タップ", "戻る", "メニュー",
     "読み上げ", "文字の大きさ", "モノラル", "メニュー", "設定", "一時停止中", "レベル", "クリア", "プレイ", "サウンド", "音楽と効果音", "効果音のみ", "前のシーズン", "次のシーズン", "前のレベル", "次のレベル", "ゲームを評価", "ランキング", "閉じる", "再開", "一時停止", "このゲームは好きですか？",
     "ゲームサーバーを待っています", "ゲームサーバーが応答しません", "{2}人中 {1}位", "プレイヤー", "名前", "リンクコードを表示", "リンクコードを入力", "アカウントを削除", "このアカウントとサーバーに保存されたすべてを削除しますか？", "はい", "いいえ", "名前を入力して Enter", "もう一つの端末のコードを入力して Enter", "ゲームサーバーに問い合わせ中", "名前を保存しました", "その名前は他のプレイヤーが使っています", "その名前は使えません", "別の端末用のコード：{1}（10分間）", "この端末はそのアカウントでプレイします", "コードが不明、使用済み、または期限切れです", "アカウントを削除しました", "ゲームサーバーが応答しません", "試行が多すぎます：少し待ってください", "ゲームサーバーに拒否されました"},
}};

// Serves the languages written in Latin letters and any unknown one, so a text that falls back to
// English also gets the font English uses.
constexpr const char* kDefaultFont = "fonts/default.ttf";

// Guards the arrays indexed by language, whose valid indexes are 0 to 6. The test relies on the
// languages being numbered without gaps from LANG_ENGLISH to LANG_JAPANESE: a language added after
// Japanese needs this upper bound moved, besides its row in kTexts, its code in kCodes and a
// larger kLanguageCount, or it would read as English.
bool isKnown(lang_type language) { return language >= LANG_ENGLISH && language <= LANG_JAPANESE; }

} // namespace

// Returns the stored number without checking its range, so a caller may receive a value that is
// none of the named languages. Code that indexes by the result must test it first, as getValue and
// getCode do with isKnown.
lang_type QxLanguage::getLanguage() {
    // The cast is well defined for any 32-bit number because lang_type has a fixed underlying
    // type: a stored 9 becomes a lang_type of 9, which isKnown later rejects. The default of 0 is
    // LANG_ENGLISH, so that constant has to stay 0 for a fresh install to start in English.
    return static_cast<lang_type>(QxUserDefault::getInstance()->getIntegerForKey("qx_lang", 0));
}

// Takes any value and stores it as given. The listener is called even when the language is the one
// already stored, so its handler must cope with a call that changes nothing.
void QxLanguage::setLanguage(lang_type language) {
    // Written under the same key that getLanguage reads; the two strings must stay equal, or a
    // choice would be stored and never found again.
    QxUserDefault::getInstance()->setIntegerForKey("qx_lang", language);
    // Comes after the store on purpose: a listener that calls getValue(key) or getFontName() from
    // inside languate_didChange already gets the new language. With the order reversed it would
    // fetch the old texts again. The call is made directly, so setLanguage returns only when the
    // listener has finished.
    if (LangListener* listener = QxLangInstance::getInstance()->getListener()) listener->languate_didChange(language);
}

// Reads the preference on each call. Code that fetches many texts for one language can read it
// once and use the overload below.
std::string QxLanguage::getValue(lang_key key) { return getValue(getLanguage(), key); }

// Row by language, column by key. The number of a lang_key is its position in the row, so a new
// key needs a text at the same position in all seven rows and a larger kLangKeyCount. A row left
// short still compiles, but its last entries are null pointers, from which no std::string may be
// built.
std::string QxLanguage::getValue(lang_type language, lang_key key) {
    // No screen asks for a key outside the table; answer such a slip with an empty text
    // rather than reading past the row.
    if (key < 0 || key >= kLangKeyCount) return {};
    // An unknown language picks the English row instead of failing: 9 gives row 0, while
    // LANG_FRENCH, 4, gives the fifth row. The reference avoids copying a row of 71 pointers.
    const TextRow& row = kTexts[isKnown(language) ? language : LANG_ENGLISH];
    // Builds a new string from the literal, so the caller may change the result freely, as format
    // does.
    return row[key];
}

// Fills the numbered marks of a text, the first value going to {1}, the second to {2}. Marks are
// found by their number and not by their place, since word order differs by language: with "3" and
// "120", the English KEY_RANK_OF gives "rank 3 of 120", while the Japanese one, which has {2}
// before {1}, starts with 120.
std::string QxLanguage::format(lang_key key, std::initializer_list<std::string> values) {
    std::string text = getValue(key);
    // Marks count from 1, not 0, to match the texts in the table.
    int n = 1;
    for (const std::string& value : values) {
        // The closing brace is part of the search, so {1} does not match the start of {10}. The
        // counter moves on for every value, found or not, which keeps later values on their own
        // marks.
        const std::string mark = "{" + std::to_string(n++) + "}";
        // A value whose mark is not in the text is dropped without a sign, and a mark without a
        // value stays visible in the result. Only the first occurrence of a mark is replaced, so a
        // text should hold each mark once.
        if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
    }
    // With no values, or a key outside the table, this is just what getValue returned.
    return text;
}

// Follows the stored language, so a voice and the texts from getValue(key) agree as long as the
// language is not changed between the two calls.
std::string QxLanguage::getCode() { return getCode(getLanguage()); }

// Falls back just as getValue does, so an unknown language is given the code that fits the English
// text it receives.
std::string QxLanguage::getCode(lang_type language) {
    // The order must be that of lang_type, because the language is the index: LANG_CHINESE is 3
    // and finds "zh". The array's size only rules out too many codes; a missing one would leave a
    // null pointer at the end.
    static constexpr const char* kCodes[kLanguageCount] = {"en", "es", "ru", "zh", "fr", "it", "ja"};
    return kCodes[isKnown(language) ? language : LANG_ENGLISH];
}

// A label that outlives a language change needs this asked again along with its text, since the
// new language may use another font file.
std::string QxLanguage::getFontName() { return getFontName(getLanguage()); }

// Needs no isKnown test: the switch indexes nothing, and its default takes unknown values.
std::string QxLanguage::getFontName(lang_type language) {
    switch (language) {
    // Russian has a file of its own for its Cyrillic letters.
    case LANG_RUSSIAN:
        return "fonts/russian.ttf";
    // Chinese and Japanese share one file, so switching between these two changes the texts but
    // not the font.
    case LANG_CHINESE:
    case LANG_JAPANESE:
        return "fonts/chinese_japanese.ttf";
    // English, Spanish, French and Italian end here. A new language with another script needs its
    // own case, or it would silently take this font.
    default:
        return kDefaultFont;
    }
}

// Only the pointer is kept, so whoever registers must pass null here before it is destroyed;
// otherwise the next setLanguage would call a dead object. Since a later screen may have taken the
// slot meanwhile, clearing it also cuts off that one.
void QxLanguage::setListener(LangListener* listener) { QxLangInstance::getInstance()->setListener(listener); }

} // namespace game
