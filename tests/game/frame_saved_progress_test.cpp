// Progress another copy of the game saved meanwhile: the larger "completed" is kept, and
// nothing the other file holds can lower it or slip in a value the game never writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/KeyValueStore.h"
#include "game/frame/QxEncryption.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/SavedProgress.h"
#include "tests/support/FileText.h"

using game::QxEncryption;

namespace {

// A settings file as the game writes it, with the enciphered entries given in plain text.
std::string settingsText(const std::vector<std::pair<std::string, std::string>>& plain) {
    std::string text = "{";
    // Key and value are enciphered separately, so the braces, quotes and commas stay plain. Before
    // the first pair the text is just the opening brace, size 1, so only later pairs get a comma;
    // an empty list gives {}.
    for (const auto& [key, value] : plain)
        text += (text.size() > 1 ? ", \"" : "\"") + QxEncryption::encryptString(key) + "\": \"" +
                QxEncryption::encryptString(value) + "\"";
    return text + "}\n";
}

// Gives each test two folders under dir_: "own", where the store singleton is opened, and "other",
// where the second copy's file is put.
class SavedProgress : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs going on at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("vellora-saved-progress-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "other");
        // The store outlives a single test, so values left by an earlier one are dropped before it
        // opens the new folder.
        store()->clearForTests();
        store()->open((dir_ / "own").string());
    }
    void TearDown() override {
        store()->clearForTests();
        std::filesystem::remove_all(dir_);
    }
    static engine::KeyValueStore* store() { return engine::KeyValueStore::getInstance(); }
    // Each call writes to the same path, so a case's text takes the place of the one before.
    std::string other(const std::string& text) {
        const auto path = dir_ / "other" / "settings.json";
        test_support::writeAll(path, text);
        return path.string();
    }
    std::filesystem::path dir_;
};

TEST_F(SavedProgress, TheLargerCompletedIsKeptAndWrittenAtOnce) {
    struct Case {
        const char* what;
        int own;
        std::optional<std::string> otherFile; // nullopt: no file at all
        int kept;
    };
    // The bounds show in the last rows: 68 is taken over 67, while 69 and -3 leave 2 standing. "7
    // levels" must be refused whole; reading its leading 7 would raise 2 to 7.
    const Case cases[] = {
        {"larger in the other file", 2, settingsText({{"completed", "5"}, {"Session", "9"}}), 5},
        {"smaller in the other file", 3, settingsText({{"completed", "1"}}), 3},
        {"the same", 4, settingsText({{"completed", "4"}}), 4},
        {"none in the other file", 2, settingsText({{"Session", "3"}}), 2},
        {"no other file", 2, std::nullopt, 2},
        {"the other file damaged", 2, std::string("{\"KIWN"), 2},
        {"a value that does not decipher", 2, "{\"" + QxEncryption::encryptString("completed") + "\": \"XYZ\"}", 2},
        {"a value with more than a number", 2, settingsText({{"completed", "7 levels"}}), 2},
        {"past the last level and one more", 2, settingsText({{"completed", "69"}}), 2},
        {"below zero", 2, settingsText({{"completed", "-3"}}), 2},
        {"every level won", 67, settingsText({{"completed", "68"}}), 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto prefs = game::QxUserDefault::getInstance();
        // The store carries over from case to case, so both values are set anew. Session is 1 here
        // because the other files hold 9 or 3, which makes a leak visible.
        prefs->setIntegerForKey("completed", c.own);
        prefs->setIntegerForKey("Session", 1);
        // Saving first leaves the store clean and its file holding c.own. Otherwise the isDirty
        // check below would trip over these two writes in the cases where nothing is raised.
        ASSERT_TRUE(store()->flush());
        // missing.json is never written, so this case has no file even though earlier ones left
        // settings.json behind.
        const std::string path = c.otherFile ? other(*c.otherFile) : (dir_ / "other" / "missing.json").string();
        // The result tells whether the value was raised: true for 2 to 5, false for 4 against 4.
        EXPECT_EQ(game::keepLargerCompleted(path), c.kept != c.own);
        EXPECT_EQ(prefs->getIntegerForKey("completed", 0), c.kept);
        // Only progress comes over; this copy's other values stay its own.
        EXPECT_EQ(prefs->getIntegerForKey("Session", 0), 1);
        EXPECT_FALSE(store()->isDirty()) << "the raised value waits for a save";
        // Reads the file back from disk, so a value raised only in memory would fail here.
        EXPECT_EQ(game::completedInFile(store()->filePath()), c.kept);
    }
}

TEST(SavedProgressLanguage, TheStoredLanguageNamesTheFontToFetchFirst) {
    const auto path = std::filesystem::temp_directory_path() / ("vellora-language-" + std::to_string(::getpid()) + ".json");
    struct Case {
        std::string file;
        const char* font;
    };
    // Languages 3 and 6 share one font. An unlisted number such as 7, a file without the entry and
    // unreadable text all fall back to the default.
    const Case cases[] = {
        {settingsText({{"qx_lang", "3"}}), "fonts/chinese_japanese.ttf"},
        {settingsText({{"qx_lang", "6"}}), "fonts/chinese_japanese.ttf"},
        {settingsText({{"qx_lang", "2"}}), "fonts/russian.ttf"},
        {settingsText({{"qx_lang", "0"}}), "fonts/default.ttf"},
        {settingsText({{"completed", "3"}}), "fonts/default.ttf"},
        {settingsText({{"qx_lang", "7"}}), "fonts/default.ttf"},
        {"not a settings file", "fonts/default.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test_support::writeAll(path, c.file);
        EXPECT_EQ(game::storedLanguageFont(path.string()), c.font);
    }
    // Removing the file cleans up and also sets up the last check, a path with no file.
    std::filesystem::remove(path);
    EXPECT_EQ(game::storedLanguageFont(path.string()), "fonts/default.ttf");
}

} // namespace
