#pragma once
// The game's few fixed words in seven languages, and the font every label takes. The
// language is a stored preference; the device's own language is never consulted.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace game {

// In switching order.
enum lang_type : int32_t {
    LANG_ENGLISH = 0,
    LANG_SPANISH = 1,
    LANG_RUSSIAN = 2,
    LANG_CHINESE = 3,
    LANG_FRENCH = 4,
    LANG_ITALIAN = 5,
    LANG_JAPANESE = 6,
};

enum lang_key : int32_t {
    KEY_TAP_TO_HIT = 0,
    KEY_BLUE = 1,
    KEY_NO_INTERNET = 2,
    KEY_LIKE_GAME = 3,
    KEY_LANGUAGE_NAME = 4,
    KEY_RATE = 5,
    KEY_SHOOTS_FIRST = 6,
    KEY_SKIP = 7,
    KEY_FOLLOW_US = 8,
    KEY_BEGIN = 9,
    KEY_LIKE = 10,
    // The settings that open the game to more players, and their values.
    KEY_SPEED = 11,
    KEY_SCANNING = 12,
    KEY_SLOW_MOTION = 13,
    KEY_HIGH_CONTRAST = 14,
    KEY_REDUCED_MOTION = 15,
    KEY_KEYS = 16,
    KEY_ON = 17,
    KEY_OFF = 18,
    KEY_HOLD = 19,
    KEY_TOGGLE = 20,
    KEY_PRESS_KEY_FOR = 21,
    KEY_ROLE_TAP = 22,
    KEY_ROLE_BACK = 23,
    KEY_ROLE_MENU = 24,
    KEY_SPEECH = 25,
    KEY_TEXT_SIZE = 26,
    KEY_MONO = 27,
    // What speech says of the screens and their controls (never drawn).
    KEY_SAY_MENU = 28,
    KEY_SAY_SETTINGS = 29,
    KEY_SAY_PAUSED = 30,
    KEY_SAY_LEVEL = 31,
    KEY_SAY_COMPLETED = 32,
    KEY_SAY_PLAY = 33,
    KEY_SAY_SOUND = 34,
    KEY_SAY_MUSIC_AND_SOUND = 35,
    KEY_SAY_SOUND_ONLY = 36,
    KEY_SAY_PREVIOUS_SEASON = 37,
    KEY_SAY_NEXT_SEASON = 38,
    KEY_SAY_PREVIOUS_LEVEL = 39,
    KEY_SAY_NEXT_LEVEL = 40,
    KEY_SAY_RATE = 41,
    KEY_SAY_LEADERBOARDS = 42,
    KEY_SAY_CLOSE = 43,
    KEY_SAY_RESUME = 44,
    KEY_SAY_PAUSE = 45,
    KEY_SAY_RATE_QUESTION = 46,
    // A games server's board and account.
    KEY_BOARD_WAITING = 47,
    KEY_BOARD_OFFLINE = 48,
    KEY_RANK_OF = 49,      // {1} the rank, {2} of how many players
    KEY_NO_NAME = 50,      // a player who chose no name
    KEY_NAME = 51,
    KEY_SHOW_CODE = 52,
    KEY_ENTER_CODE = 53,
    KEY_DELETE_ACCOUNT = 54,
    KEY_DELETE_CONFIRM = 55,
    KEY_YES = 56,
    KEY_NO = 57,
    KEY_TYPE_NAME = 58,
    KEY_TYPE_CODE = 59,
    KEY_ASKING = 60,
    KEY_NAME_SET = 61,
    KEY_NAME_TAKEN = 62,
    KEY_NAME_REFUSED = 63,
    KEY_CODE_FOR = 64,     // {1} the code
    KEY_JOINED = 65,
    KEY_CODE_UNKNOWN = 66,
    KEY_DELETED = 67,
    KEY_SERVER_OFFLINE = 68,
    KEY_TOO_MANY = 69,
    KEY_SERVER_REFUSED = 70,
};

constexpr int kLanguageCount = 7;
constexpr int kLangKeyCount = 71;

class LangListener;

class QxLanguage {
public:
    QxLanguage() = delete;

    // The stored language ("qx_lang", English when nothing is stored).
    static lang_type getLanguage();
    // Stores the choice, then tells the listener, if there is one.
    static void setLanguage(lang_type language);
    // The text of a key in the current language; a language we do not know reads as English.
    static std::string getValue(lang_key key);
    // The same for a given language (the settings panel previews, the font test).
    static std::string getValue(lang_type language, lang_key key);
    // The text of a key with {1}, {2} ... replaced by the values, in the current language.
    static std::string format(lang_key key, std::initializer_list<std::string> values);
    // The language's two-letter code ("en", "fr", ...), for a voice to speak it.
    static std::string getCode();
    static std::string getCode(lang_type language);
    static std::string getFontName();
    static std::string getFontName(lang_type language);
    // One slot: the last screen to set itself wins; null clears it.
    static void setListener(LangListener* listener);
};

} // namespace game
