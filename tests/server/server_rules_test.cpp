// The server's own rules, without a network or a database: names, strict JSON, link codes,
// tokens, rate limits, chapter steps.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server/Accounts.h"
#include "server/Json.h"
#include "server/Names.h"
#include "server/RateLimit.h"
#include "server/Tokens.h"

namespace {

TEST(ServerNames, TakesPrintableNamesAndRefusesWhatHidesOrTurnsText) {
    struct Case {
        std::string given;
        bool ok;
        const char* kept;   // the name as kept when ok
        const char* reason; // a piece of the error when not
    };
    const Case cases[] = {
        {"Ana", true, "Ana", ""},
        {"  Ana  ", true, "Ana", ""},
        {"Zoë Ünal", true, "Zoë Ünal", ""},
        {"雪の日", true, "雪の日", ""},
        {"abcdefghijklmnopqrstuvwx", true, "abcdefghijklmnopqrstuvwx", ""},
        {"abcdefghijklmnopqrstuvwxy", false, "", "longer than 24"},
        {"ééééééééééééééééééééééé", true, "ééééééééééééééééééééééé", ""}, // 23 characters, 46 bytes
        {"", false, "", "empty"},
        {"   ", false, "", "empty"},
        {"a\tb", false, "", "control"},
        {"a\nb", false, "", "control"},
        {"a\x7f", false, "", "control"},
        {"a\xc2\x85", false, "", "control"},           // NEL
        {"evil\xe2\x80\xae" "cod.exe", false, "", "bidirectional"}, // RIGHT-TO-LEFT OVERRIDE
        {"a\xe2\x81\xa6" "b", false, "", "bidirectional"},          // LEFT-TO-RIGHT ISOLATE
        {"a\xe2\x80\x8b" "b", false, "", "invisible"},              // ZERO WIDTH SPACE
        {"a\xef\xbb\xbf", false, "", "invisible"},                  // BYTE ORDER MARK
        {"a\xee\x80\x80", false, "", "private-use"},
        {"\xc0\xaf", false, "", "UTF-8"},          // an overlong slash
        {"\xed\xa0\x80", false, "", "UTF-8"},      // a surrogate
        {"abc\xe2\x82", false, "", "UTF-8"},       // cut short
        // Kept composed: an accent typed after its letter is the letter with the accent.
        {"Zo\x65\xcc\x88", true, "Zo\xc3\xab", ""},
        {"Zoe\xcc\x88 U\xcc\x88nal", true, "Zoë Ünal", ""},
        // Counted as seen: 24 letters with their accents typed apart are 24 characters.
        {"\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81"
         "\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81"
         "\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81\x65\xcc\x81",
         true, "éééééééééééééééééééééééé", ""},
        // A letter and a mark with no composed form between them: still one character each.
        {"q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83"
         "q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83",
         true, nullptr, ""},
        {"q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83"
         "q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q\xcc\x83q",
         false, "", "longer than 24"},
        // A flag is two code points and one character.
        {"\xf0\x9f\x87\xab\xf0\x9f\x87\xb7 Ana", true, "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7 Ana", ""},
        // Marks piled on one letter until they cover the names around it.
        {"Ana\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85\xcc\x86\xcc\x87\xcc\x88\xcc\x89", false, "", "marks"},
        {"\xc2\xa0\xe3\x80\x80", false, "", "empty"},          // a no-break and an ideographic space
        {"\xc2\xa0" "Ana\xe2\x80\x83", true, "Ana", ""},            // spaces of any kind at the ends
        {"\xe3\x85\xa4", false, "", "invisible"},                // HANGUL FILLER
        {"a\xcd\x8f" "b", false, "", "invisible"},                 // COMBINING GRAPHEME JOINER
        {"a\xcd\xb8", false, "", "not one"},                      // unassigned
        {"a\xe2\x80\x8f", false, "", "bidirectional"},             // RIGHT-TO-LEFT MARK
        {std::string(300, 'a'), false, "", "longer than 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const server::NameCheck r = server::checkName(c.given);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (c.ok) {
            if (c.kept) {
                EXPECT_EQ(r.name, c.kept);
            }
        } else {
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        }
    }
    EXPECT_FALSE(server::checkName(std::string("a\0b", 3)).ok) << "a zero inside a name";
}

TEST(ServerNames, NamesThatDifferOnlyInCaseHaveOneKey) {
    EXPECT_EQ(server::checkName("Ana").key, server::checkName("aNA").key);
    EXPECT_EQ(server::checkName("ÉLODIE").key, server::checkName("élodie").key);
    EXPECT_EQ(server::checkName("ΣΟΦΙΑ").key, server::checkName("σοφια").key);
    EXPECT_NE(server::checkName("Ana").key, server::checkName("Anna").key);
}

TEST(ServerNames, TwoSpellingsOfOneNameHaveOneKey) {
    struct Case {
        const char *one, *other;
        bool same;
    };
    const Case cases[] = {
        {"Zo\xc3\xab", "Zoe\xcc\x88", true},            // composed and decomposed
        {"ZO\xc3\x8b", "zoe\xcc\x88", true},            // and in another case
        {"\xc3\x85sa", "A\xcc\x8asa", true},            // Å and A with its ring
        {"\xe1\xba\x9e" "ach", "\xc3\x9f" "ach", true},   // capital and small sharp s
        {"Stra\xc3\x9f" "e", "STRASSE", true},
        {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91\xce\xa3", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1\xcf\x82", true}, // final sigma
        {"Zo\xc3\xab", "Zoe", false},
        {"Ana", "\xd0\x90na", false}, // a Cyrillic A is another letter
    };
    for (const Case& c : cases) {
        const server::NameCheck one = server::checkName(c.one), other = server::checkName(c.other);
        ASSERT_TRUE(one.ok && other.ok) << c.one << " / " << c.other;
        EXPECT_EQ(one.key == other.key, c.same) << c.one << " / " << c.other;
    }
}

TEST(ServerJson, ReadsOneObjectStrictly) {
    struct Case {
        std::string text;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"level": 1, "size": "1280x720"})", true, ""},
        {" {\"a\": [1, {\"b\": 2}]} \n", true, ""},
        {R"({"level": 1, "level": 2})", false, "twice"},
        {R"({"a": {"b": 1, "b": 1}})", false, "twice"},
        {R"({"a": 1} {"a": 2})", false, "not JSON"},
        {R"({"a": 1} x)", false, "not JSON"},
        {R"({"a": 1,})", false, "not JSON"},
        {"{\"a\": \"\xff\"}", false, "not JSON"},
        {"", false, "not JSON"},
        {std::string(100000, '['), false, ""},
        {"[[[[[[[[[[[[1]]]]]]]]]]]]", false, "deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        rapidjson::Document doc;
        std::string error;
        EXPECT_EQ(server::parseStrictJson(c.text, doc, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(ServerSecrets, TokensAndCodesAreFreshAndCodesReadAsTyped) {
    ASSERT_TRUE(server::startCrypto());
    std::set<std::string> tokens, ids;
    for (int i = 0; i < 100; ++i) {
        const std::string t = server::newToken();
        EXPECT_EQ(t.size(), 43u);
        EXPECT_EQ(t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
        tokens.insert(t);
        ids.insert(server::newAccountId());
    }
    EXPECT_EQ(tokens.size(), 100u);
    EXPECT_EQ(ids.size(), 100u);
    const std::string token = server::newToken();
    EXPECT_EQ(server::secretHash(token).size(), 64u);
    EXPECT_EQ(server::secretHash(token).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(server::sameHash(server::secretHash(token), server::secretHash(token)));
    EXPECT_FALSE(server::sameHash(server::secretHash(token), server::secretHash(token + "x")));

    const std::string code = server::newLinkCode();
    ASSERT_EQ(code.size(), 9u);
    EXPECT_EQ(code[4], '-');
    struct Case {
        std::string typed, plain;
    };
    const Case cases[] = {
        {code, code.substr(0, 4) + code.substr(5)},
        {"abcd-efgh", "ABCDEFGH"},
        {"ab cd ef gh", "ABCDEFGH"},
        {"0O1I-L234", "00111234"},
        {"ABCD-EFG", ""},
        {"ABCD-EFGHJ", ""},
        {"ABCD-EFGU", ""}, // no U in the alphabet
        {"ABCD/EFGH", ""},
        {"../../etc", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(server::normalLinkCode(c.typed), c.plain) << c.typed;
}

TEST(ServerRateLimit, ABurstThenTheSteadyRatePerKey) {
    server::MemoryRateStore store;
    server::RateLimit limit("", 2, 3, store); // two a second, three at once
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limit.takeAt("a", 100), 0);
    EXPECT_GT(limit.takeAt("a", 100), 0) << "past the burst";
    EXPECT_EQ(limit.takeAt("b", 100), 0) << "another key has its own bucket";
    EXPECT_EQ(limit.takeAt("a", 100.5), 0) << "half a second brings one back";
    EXPECT_GT(limit.takeAt("a", 100.5), 0);
    EXPECT_EQ(limit.takeAt("a", 1000), 0) << "buckets refill, swept or not";
    EXPECT_EQ(limit.takeAt("a", 1000), 0);
    EXPECT_EQ(limit.takeAt("a", 1000), 0);
    EXPECT_EQ(limit.takeAt("a", 1000), 1) << "a bucket past its burst says when, in whole seconds rounded up";
    server::RateLimit other("other ", 2, 3, store);
    EXPECT_EQ(other.takeAt("a", 1000), 0) << "limits sharing a store keep their keys apart";
    // A rate past a thousand a second is kept as given, not rounded to one a millisecond.
    server::RateLimit fast("fast ", 1e6, 5, store);
    for (double t : {2000.0, 2000.001}) {
        int allowed = 0;
        for (int i = 0; i < 10; ++i) allowed += fast.takeAt("a", t) == 0;
        EXPECT_EQ(allowed, 5) << "at " << t;
    }
}

TEST(ServerChapters, StepsFollowTheLevelsCompleted) {
    struct Case {
        int completed, c1, c2, c3;
    };
    const Case cases[] = {{0, 0, 0, 0},    {1, 6, 0, 0},      {16, 100, 0, 0}, {17, 100, 2, 0},
                          {52, 100, 100, 0}, {60, 100, 100, 50}, {68, 100, 100, 100}};
    for (const Case& c : cases) {
        const server::Chapters ch = server::chaptersFor(c.completed);
        EXPECT_EQ(ch.chapter1, c.c1) << c.completed;
        EXPECT_EQ(ch.chapter2, c.c2) << c.completed;
        EXPECT_EQ(ch.chapter3, c.c3) << c.completed;
    }
}

} // namespace
