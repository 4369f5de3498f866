// The language: the stored choice, its texts and fonts, the one listener slot, and that each
// font has a glyph for every letter of the texts shown in its language.
#include "engine/scene/Label.h"
#include "game/toolkit/LangListener.h"
#include "game/toolkit/QxLanguage.h"
#include "play_fixture.h"

namespace {

using namespace game;

class LanguageTest : public play_test::PlayFixture {};

// The listener interface reports through one call, so keeping each reported value in arrival order
// lets a test check both what was told and how often.
struct Recorder : LangListener {
    std::vector<lang_type> heard;
    void languate_didChange(lang_type l) override { heard.push_back(l); }
};

TEST_F(LanguageTest, NothingStoredIsEnglishWithTheDefaultFont) {
    // The calls that take no language work from the stored one, so with nothing stored all three
    // lines check the fallback.
    EXPECT_EQ(QxLanguage::getLanguage(), LANG_ENGLISH);
    EXPECT_EQ(QxLanguage::getFontName(), "fonts/default.ttf");
    EXPECT_EQ(QxLanguage::getValue(KEY_TAP_TO_HIT), "tap to hit");
}

TEST_F(LanguageTest, FontAndTextsFollowTheStoredLanguage) {
    // The stored value is a plain int rather than a lang_type, so the table can also hold numbers
    // that name no language, such as 7 and -1.
    struct Case { int stored; const char* font; const char* rate; };
    const Case cases[] = {
        {LANG_ENGLISH, "fonts/default.ttf", "Rate"},
        {LANG_SPANISH, "fonts/default.ttf", "Tarifa"},
        {LANG_RUSSIAN, "fonts/russian.ttf", "Ставка"},
        {LANG_CHINESE, "fonts/chinese_japanese.ttf", "评价"},
        {LANG_FRENCH, "fonts/default.ttf", "Taux"},
        {LANG_ITALIAN, "fonts/default.ttf", "Taux"},
        {LANG_JAPANESE, "fonts/chinese_japanese.ttf", "Taux"},
        {7, "fonts/default.ttf", "Rate"},  // unknown values read as English
        {-1, "fonts/default.ttf", "Rate"},
    };
    for (const Case& c : cases) {
        // Written straight to the preferences, past setLanguage, so the next two calls must pick
        // up the stored number anew on each round. A value remembered from the round before would
        // fail here.
        prefs()->setIntegerForKey("qx_lang", c.stored);
        EXPECT_EQ(QxLanguage::getFontName(), c.font) << c.stored;
        EXPECT_EQ(QxLanguage::getValue(KEY_RATE), c.rate) << c.stored;
    }
}

TEST_F(LanguageTest, TextsKeepTheirSpaces) {
    // These calls name the language themselves, so the result does not depend on what is stored.
    // The runs of spaces are part of the text: trimming or collapsing them in the tables breaks
    // these checks.
    EXPECT_EQ(QxLanguage::getValue(LANG_ENGLISH, KEY_LIKE_GAME), "Do you      the game?");
    EXPECT_EQ(QxLanguage::getValue(LANG_ENGLISH, KEY_SHOOTS_FIRST), std::string(10, ' ') + "shoots first");
    EXPECT_EQ(QxLanguage::getValue(LANG_CHINESE, KEY_SHOOTS_FIRST), std::string(5, ' ') + "第一次拍摄");
    EXPECT_EQ(QxLanguage::getValue(LANG_ITALIAN, KEY_LIKE_GAME), "Aimez-vous le jeu?");
    EXPECT_EQ(QxLanguage::getValue(LANG_RUSSIAN, KEY_FOLLOW_US), "Подписывайтесь на нас");
    EXPECT_EQ(QxLanguage::getValue(LANG_JAPANESE, KEY_LANGUAGE_NAME), "日本語");
    // Some keys have English text in a language that is not English; this pins one of them.
    EXPECT_EQ(QxLanguage::getValue(LANG_CHINESE, KEY_BEGIN), "Begin");
}

TEST_F(LanguageTest, SetLanguageStoresAndTellsTheOneListener) {
    QxLanguage::setLanguage(LANG_FRENCH); // no listener: only stored
    EXPECT_EQ(prefs()->getIntegerForKey("qx_lang", 0), LANG_FRENCH);

    // Both recorders are locals, and the listener slot is given their addresses, so the slot has
    // to be emptied before the test returns.
    Recorder first, second;
    QxLanguage::setListener(&first);
    QxLanguage::setListener(&second); // the last to set itself wins
    QxLanguage::setLanguage(LANG_JAPANESE);
    EXPECT_TRUE(first.heard.empty());
    EXPECT_EQ(second.heard, (std::vector<lang_type>{LANG_JAPANESE}));
    // Null empties the slot. The language change after it must reach nobody, which is why the
    // second recorder still holds just the one entry from before.
    QxLanguage::setListener(nullptr);
    QxLanguage::setLanguage(LANG_ENGLISH);
    EXPECT_EQ(second.heard.size(), 1u);
}

TEST_F(LanguageTest, EveryFontCoversTheTextsOfItsLanguage) {
    // Languages and keys are walked as numbers from 0 up to their counts, so a new one is covered
    // once its count includes it, as long as the values stay without gaps.
    for (int l = 0; l < kLanguageCount; ++l) {
        const auto language = static_cast<lang_type>(l);
        const std::string font = QxLanguage::getFontName(language);
        ASSERT_TRUE(engine::FileUtils::getInstance()->isFileExist(font)) << font;
        for (int k = 0; k < kLangKeyCount; ++k) {
            const std::string text = QxLanguage::getValue(language, static_cast<lang_key>(k));
            auto label = engine::Label::createWithTTF(text, font, 24);
            // An assert rather than an expect, because the label is dereferenced on the following
            // lines.
            ASSERT_TRUE(label);
            EXPECT_GT(label->getContentSize().width, 0) << font << ": " << text;
            EXPECT_TRUE(label->missingGlyphs().empty()) << font << " lacks letters of \"" << text << "\"";
        }
    }
    // The fixed English texts the screens show, in every font.
    for (const char* font : {"fonts/default.ttf", "fonts/russian.ttf", "fonts/chinese_japanese.ttf"}) {
        for (const char* text : {"Do you like the game?", "Rate", "No internet connection"}) {
            auto label = engine::Label::createWithTTF(text, font, 24);
            EXPECT_TRUE(label->missingGlyphs().empty()) << font << ": " << text;
        }
    }
}

} // namespace
