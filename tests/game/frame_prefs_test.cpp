// The enciphered preferences store: the cipher's text form and the getters' fall-backs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include "engine/base/Log.h"
#include "tests/support/FileText.h"

#include <filesystem>
#include <string>

#include "engine/core/KeyValueStore.h"
#include "game/frame/QxEncryption.h"
#include "game/frame/QxUserDefault.h"

using game::QxEncryption;
using game::QxUserDefault;

namespace {

// Checks the preferences in two layers: first the cipher on its own, then QxUserDefault, which
// enciphers both the name and the value of an entry before handing them to the engine's key-value
// store. A value travels as decimal text, through the cipher, into the store and its settings
// file, and back the same way. The store tests open that store on a fresh folder each time and
// look behind QxUserDefault at what was really written. The cipher key is shared by the whole
// process, so a test that changes it has to put it back.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A byte is written as two letters, the high nibble counted from K and the low one from A. Each
// range holds 16 letters, K to Z and A to P, so the position of a letter decides which ones are
// valid.
bool isLetterPairs(const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (s[i] < 'K' || s[i] > 'Z' || s[i + 1] < 'A' || s[i + 1] > 'P') return false;
    return s.size() % 2 == 0;
}

} // namespace

TEST(FramePrefsCipher, CompletedEndsInPlainNibblesOfItsLastLetterAndPadding) {
    const std::string c = QxEncryption::encryptString("completed");
    ASSERT_EQ(c.size(), 32u);
    EXPECT_TRUE(isLetterPairs(c));
    // Nine letters fill one block of 8 bytes and start a second, hence 16 bytes or 32 letters.
    // Only the first block is scrambled; the second is the last letter d, 0x64, as Q (K + 6) and E
    // (A + 4), then seven zero bytes as KA.
    EXPECT_EQ(c.substr(16), "QE" + repeat("KA", 7));
}

TEST(FramePrefsCipher, BytesPastTheFirstBlockAreNibbleLetters) {
    struct Case { std::string plain, tail; };
    const Case cases[] = {
        {"completeK", "OL" + repeat("KA", 7)},          // 0x4B
        {std::string("1234567\x01\xff", 9), "ZP" + repeat("KA", 7)},
        {"abcdefgh", ""},                                 // exactly one block
        {"abcdefghij", "QJQK" + repeat("KA", 6)},
    };
    // The 0xFF case gives Z (K + 15) and P (A + 15), so bytes above 0x7F must be split as
    // unsigned. Two letters past the block, i and j (0x69 and 0x6A), give QJ and QK and leave six
    // zero bytes of padding.
    for (const auto& c : cases) {
        const std::string cipher = QxEncryption::encryptString(c.plain);
        EXPECT_EQ(cipher.size() % 16, 0u) << c.plain;
        // For a text of exactly one block the tail is empty, which shows that no further block is
        // added for padding.
        EXPECT_EQ(cipher.substr(16), c.tail) << c.plain;
    }
}

TEST(FramePrefsCipher, RoundTrips) {
    // The lengths run from one byte, padded with seven zeros that must not come back, to the
    // 34-byte sentence, which takes five blocks.
    for (const std::string plain : {"1", "0", "-7", "completed", "abcdefgh", "0.500000",
                                    "Continue your journey with Vellora", "qx_lang"})
        EXPECT_EQ(QxEncryption::decryptString(QxEncryption::encryptString(plain)), plain);
    EXPECT_EQ(QxEncryption::encryptString(""), "");
    EXPECT_EQ(QxEncryption::decryptString(""), "");
}

TEST(FramePrefsCipher, TextsTheStoreNeverWritesReadAsMissing) {
    const std::string good = QxEncryption::encryptString("completeX"); // tail byte 0x58 = "PI"
    ASSERT_EQ(good.substr(16, 2), "PI");
    std::string highByte = good;
    // S is K + 8 and A is 0, so the pair reads as 0x80. The letters are valid; it is the byte,
    // outside ASCII, that makes the text unreadable.
    highByte.replace(16, 2, "SA"); // 0x80 before the terminating zero
    std::string badHigh = good;
    // Even places hold high nibbles, where A is below K. The next one breaks an odd place, where Q
    // is beyond P.
    badHigh[4] = 'A';
    std::string badLow = good;
    badLow[5] = 'Q';
    const std::string cases[] = {
        "QEKA",                         // shorter than one block
        good.substr(0, 14),             // 7 bytes
        good.substr(0, good.size() - 1), // odd length
        badHigh, badLow,
        "kakakakakakakakakakakakakakakaka", // lower case
        highByte,
    };
    // Each kind of damage gives the same empty text, so a caller cannot tell from the result what
    // was wrong.
    for (const auto& c : cases) EXPECT_EQ(QxEncryption::decryptString(c), "") << c;
}

TEST(FramePrefsCipher, KeySetting) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"00112233445566778899aabbccddeeff", true}, {"0x00112233445566778899AABBCCDDEEFF", true},
        {"00112233445566778899aabbccddeef", false}, {"00112233445566778899aabbccddeefg", false}, {"", false},
    };
    for (const auto& c : cases) {
        QxEncryption::Key k{};
        EXPECT_EQ(QxEncryption::parseKey(c.text, k), c.ok) << c.text;
        if (c.ok) {
            // The 32 digits are read from the left, eight to a word, with or without 0x and in
            // either case. One digit too few or a letter past f is refused.
            EXPECT_EQ(k, (QxEncryption::Key{0x00112233u, 0x44556677u, 0x8899AABBu, 0xCCDDEEFFu}));
        }
    }

    // Everything enciphered afterwards depends on the key, so it is kept here and set again at the
    // end.
    const QxEncryption::Key saved = QxEncryption::key();
    const std::string withDefault = QxEncryption::encryptString("completed");
    QxEncryption::setKey({1, 2, 3, 4});
    const std::string withOther = QxEncryption::encryptString("completed");
    // Only the first 16 letters can differ. The tail is not keyed, so it is the same under both
    // keys.
    EXPECT_NE(withOther.substr(0, 16), withDefault.substr(0, 16));
    EXPECT_EQ(QxEncryption::decryptString(withOther), "completed");
    EXPECT_NE(QxEncryption::decryptString(withDefault), "completed");
    QxEncryption::setKey(saved);
}

TEST(FramePrefsCipher, TeaMatchesTheStandardCipher) {
    // The reference vector of the original TEA paper's code: zero key, zero block.
    uint32_t v[2] = {0, 0};
    QxEncryption::tea_encrypt(v, {0, 0, 0, 0});
    EXPECT_EQ(v[0], 0x41EA3A0Au);
    EXPECT_EQ(v[1], 0x94BAA940u);
    // Both functions work in place on the two 32-bit halves of a block, so this one takes the
    // words just checked back to the start.
    QxEncryption::tea_decrypt(v, {0, 0, 0, 0});
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0u);
}

// Gives each test a store on a folder of its own, named after the process and the test so that
// runs side by side do not meet.
class FramePrefsStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vellora-frame-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        // The store is one instance for the whole process, so entries left from an earlier test
        // have to go before the new folder is opened.
        store()->clearForTests();
        store()->open(dir_.string());
    }
    void TearDown() override {
        store()->clearForTests();
        std::filesystem::remove_all(dir_);
    }
    static engine::KeyValueStore* store() { return engine::KeyValueStore::getInstance(); }
    // Reads an entry without going through QxUserDefault, so none of its defaults or repairs can
    // change what is seen. It works because the same name always enciphers to the same text under
    // one key.
    static std::string storedText(const std::string& key) {
        return QxEncryption::decryptString(store()->getStringForKey(QxEncryption::encryptString(key)));
    }
    std::filesystem::path dir_;
    QxUserDefault& prefs = *QxUserDefault::getInstance();
};

TEST_F(FramePrefsStore, TheEngineStoreSeesOnlyEncipheredText) {
    prefs.setIntegerForKey("completed", 5);
    ASSERT_EQ(store()->entries().size(), 1u);
    const auto& [k, v] = *store()->entries().begin();
    EXPECT_EQ(k, QxEncryption::encryptString("completed"));
    EXPECT_EQ(v, QxEncryption::encryptString("5"));
    EXPECT_EQ(prefs.getIntegerForKey("completed", 0), 5);
}

TEST_F(FramePrefsStore, ValuesAreDecimalText) {
    prefs.setBoolForKey("b", true);
    prefs.setIntegerForKey("i", -42);
    prefs.setFloatForKey("f", 0.5f);
    prefs.setStringForKey("s", "hello");
    EXPECT_EQ(storedText("b"), "1");
    EXPECT_EQ(storedText("i"), "-42");
    // Floats are written with six decimals, so a finer fraction does not survive being stored.
    EXPECT_EQ(storedText("f"), "0.500000");
    EXPECT_EQ(storedText("s"), "hello");
    EXPECT_TRUE(prefs.getBoolForKey("b", false));
    EXPECT_EQ(prefs.getIntegerForKey("i", 0), -42);
    EXPECT_FLOAT_EQ(prefs.getFloatForKey("f", 0), 0.5f);
    EXPECT_EQ(prefs.getStringForKey("s", ""), "hello");
}

// A value is read only when the whole text is one of its type: "12abc" read as 12 and "7x"
// as 7, and a bool of "2" as false, with no word. Damage reads as the default (true and 99
// here), is said, and the file that held it is copied aside.
TEST_F(FramePrefsStore, ParsingOfStoredText) {
    struct Case { std::string text; bool asBool; int asInt; float asFloat; };
    constexpr float kDef = 2.5f;
    // The defaults are true, 99 and 2.5, so those values mark a text that was refused. A text can
    // suit one type only: "0.500000" is a float but no int, and 99999999999 is past the largest
    // 32-bit int, 2147483647, but fits a float. 1e99 is beyond even a float.
    const Case cases[] = {
        {"1", true, 1, 1.0f},          {"0", false, 0, 0.0f},          {"-42", true, -42, -42.0f},
        {"2", true, 2, 2.0f},          {"0.500000", true, 99, 0.5f},   {"12abc", true, 99, kDef},
        {"7x", true, 99, kDef},        {"abc", true, 99, kDef},        {" 7", true, 99, kDef},
        {"1 ", true, 99, kDef},        {"+1", true, 99, 1.0f},         {"99999999999", true, 99, 99999999999.0f},
        {"nan", true, 99, kDef},       {"1e99", true, 99, kDef},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        prefs.setStringForKey("k", c.text);
        bool found = false;
        EXPECT_EQ(prefs.getBoolForKey("k", true, [&](bool f) { found = f; }), c.asBool);
        // "2" returns true only because that is the default; as a bool it counts as not found.
        EXPECT_EQ(found, c.text == "0" || c.text == "1");
        // The text is written again before each getter because a refused value is replaced by the
        // default. After "12abc" was read as an int the entry would hold 99, and the float check
        // would see 99 and not 2.5.
        prefs.setStringForKey("k", c.text);
        EXPECT_EQ(prefs.getIntegerForKey("k", 99), c.asInt);
        prefs.setStringForKey("k", c.text);
        EXPECT_FLOAT_EQ(prefs.getFloatForKey("k", kDef), c.asFloat);
    }
}

TEST_F(FramePrefsStore, MissingEntries) {
    int calls = 0;
    bool found = false;
    // Counts the calls as well as keeping the answer, to show that the callback runs exactly once
    // for each read, found or not.
    auto cb = [&](bool f) { ++calls, found = f; };

    // A missing int reads back as its own default: found, and nothing written.
    EXPECT_EQ(prefs.getIntegerForKey("Session", 3, cb), 3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(found);
    EXPECT_TRUE(store()->entries().empty());

    // A missing bool takes the missing path and stores its default.
    EXPECT_TRUE(prefs.getBoolForKey("firstLaunch", true, cb));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(found);
    EXPECT_EQ(storedText("firstLaunch"), "1");

    // An empty default string enciphers to nothing, so it is never found.
    EXPECT_EQ(prefs.getStringForKey("name", "", cb), "");
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(found);
}

TEST_F(FramePrefsStore, UndecipherableEntryIsReplacedByTheDefault) {
    // The name is enciphered correctly, so the entry is found and only its value fails.
    store()->setStringForKey(QxEncryption::encryptString("completed"), "not a cipher");
    store()->setStringForKey("completed", "60"); // left by an unenciphered build
    bool found = true;
    // The answer is the default 4 and not the 60 under the plain name, which is never used as a
    // fall-back.
    EXPECT_EQ(prefs.getIntegerForKey("completed", 4, [&](bool f) { found = f; }), 4);
    // Unlike a missing int, a damaged one is reported as not found and its default is written.
    EXPECT_FALSE(found);
    EXPECT_EQ(storedText("completed"), "4");
    // The read also removes the entry under the plain name.
    EXPECT_FALSE(store()->hasKey("completed"));
}

// A hand-edited "completed" read as 0 and the player's text was gone with the next save: the
// file as it was is copied aside first, once, and the log says so. The same for a flipped bit
// that still deciphers to text ("5x"), which made progress 0 without a word or a copy.
TEST_F(FramePrefsStore, DamagedEntriesKeepTheFileAsItWasAside) {
    const struct {
        const char* what;
        std::string completed, selected; // as stored
        const char* says;
    } cases[] = {
        {"undecipherable", "QQQQQQQQ", "ZZ", "\"completed\" cannot be deciphered"},
        {"not wholly a number", QxEncryption::encryptString("5x"), QxEncryption::encryptString("3 "),
         "\"completed\" is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written by hand because the setters cannot produce damaged entries. Both entries are
        // damaged, so that one copy and one log line for the two can be checked.
        const std::string damaged = "{\n    \"" + QxEncryption::encryptString("completed") + "\": \"" + c.completed +
                                    "\",\n    \"" + QxEncryption::encryptString("selected") + "\": \"" + c.selected +
                                    "\"\n}\n";
        store()->close();
        // The copy set aside by the previous case would otherwise be counted here as a second one.
        for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(e.path());
        test_support::writeAll(dir_ / "settings.json", damaged);
        store()->open(dir_.string());
        engine::setLogQuiet(false);
        // Both reads have to fall inside the capture, as the line count further down covers the
        // two together.
        testing::internal::CaptureStderr();
        EXPECT_EQ(prefs.getIntegerForKey("completed", 0), 0);
        EXPECT_EQ(prefs.getIntegerForKey("selected", 0), 0);
        const std::string logged = testing::internal::GetCapturedStderr();
        // Writes the defaults over the settings file. The copy must still hold the damaged text,
        // byte for byte, so it has to be taken before this.
        ASSERT_TRUE(store()->flush());

        std::vector<std::filesystem::path> aside;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test_support::readAll(aside[0]), damaged);
        // One line for two damaged entries: the first read reports it, so the text names
        // "completed", and the second read adds nothing.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        EXPECT_NE(logged.find(c.says), std::string::npos) << logged;
        EXPECT_EQ(storedText("completed"), "0"); // the game goes on with the default
    }
}

TEST_F(FramePrefsStore, PlainEntriesDecipherEveryKey) {
    prefs.setIntegerForKey("completed", 12);
    prefs.setBoolForKey("rateshowed", true);
    // This name is not enciphered text, so it cannot be deciphered and the entry is skipped, not
    // listed under an empty name.
    store()->setStringForKey("junk", "x"); // not ours: left out
    const auto entries = prefs.plainEntries();
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"completed", "12"}, {"rateshowed", "1"}}));
}
