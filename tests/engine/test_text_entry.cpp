// Typed text: what a field takes of what the platform hands over, and how a field ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TextEntry.h"

using engine::TextEntry;

namespace {

TEST(TextEntry, TakesPrintableUtf8UpToItsLengthAndDropsTheRest) {
    struct Case {
        std::string typed;
        size_t max;
        std::string kept;
    };
    const Case cases[] = {
        {"Ada", 24, "Ada"},
        {"Zoë 李", 24, "Zoë 李"},
        {"a\tb\nc\x7f" "d", 24, "abcd"},             // control characters
        {"a\xc2\x85" "b", 24, "ab"},                 // a C1 control
        {"a\xff\xfe" "b\xc3", 24, "ab"},             // not UTF-8, and a sequence cut short
        {"\xc0\xaf" "x\xed\xa0\x80", 24, "x"},       // an overlong slash, a surrogate
        {"abcdef", 4, "abcd"},
        {"ééééé", 3, "ééé"},                         // counted in characters, not bytes
    };
    for (const Case& c : cases) EXPECT_EQ(engine::typedText(c.typed, c.max), c.kept) << c.typed;
}

TEST(TextEntry, AFieldHearsEachChangeAndHowItEnded) {
    auto& entry = TextEntry::get();
    std::vector<std::string> started;
    int stopped = 0;
    entry.setHooks({[&](const std::string& text, size_t) { started.push_back(text); }, [&] { ++stopped; }});
    std::vector<std::pair<std::string, TextEntry::Event>> first, second;
    entry.open("Grace", 6, [&](const std::string& t, TextEntry::Event e) { first.emplace_back(t, e); });
    EXPECT_EQ(started, (std::vector<std::string>{"Grace"}));
    entry.type("HX"); // only what fits
    entry.erase();
    entry.erase();
    entry.type("é");
    EXPECT_EQ(entry.text(), "Gracé");
    // A second field cancels the first.
    entry.open("", 6, [&](const std::string& t, TextEntry::Event e) { second.emplace_back(t, e); });
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), std::make_pair(std::string("Gracé"), TextEntry::Event::Cancelled));
    entry.replace("7kq2-m9xd-and-more");
    entry.enter();
    EXPECT_FALSE(entry.isOpen());
    EXPECT_EQ(second.back(), std::make_pair(std::string("7kq2-m"), TextEntry::Event::Done));
    entry.type("late");
    EXPECT_EQ(second.size(), 2u) << "a closed field hears nothing more";
    EXPECT_EQ(stopped, 2);
    entry.setHooks({});
}

} // namespace
