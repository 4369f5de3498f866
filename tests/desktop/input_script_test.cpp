// Input scripts: key events read, written back unchanged, and refused when misspelt; lines
// ended as any editor ends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/InputScript.h"

namespace {

using host::InputEvent;
using Kind = InputEvent::Kind;

// The text goes through the parser and back through the formatter, and the result is compared
// whole. Each line therefore has to be spelt exactly as the formatter writes it, and a new line
// here needs its kind at the same place in the expected list.
TEST(InputScriptKeys, EveryKeyReadsAndWritesBack) {
    const std::string text = "1 key back\n2 key menu\n3 key tap-down\n4 key tap-up\n5 key left\n6 key right\n"
                             "7 key up\n8 key down\n9 hover\n";
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(host::parseInputScript(text, "keys.txt", events, error)) << error;
    const std::vector<Kind> expected = {Kind::KeyBack,  Kind::KeyMenu,  Kind::KeyTapDown, Kind::KeyTapUp, Kind::KeyLeft,
                                        Kind::KeyRight, Kind::KeyUp, Kind::KeyDown,    Kind::Hover};
    // Stops the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(events.size(), expected.size());
    std::string written;
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i]);
        // The formatter's text carries no line end, so one is added to match the input.
        written += host::formatInputEvent(events[i]) + "\n";
    }
    EXPECT_EQ(written, text);
}

// A missing key name and a word too many, as in "tap-down now", get the same message.
TEST(InputScriptKeys, AWrongKeyNamesItsLine) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"1 key tap-down\n2 key space\n", "keys.txt:2: unknown key 'space'"},
        {"1 key\n", "keys.txt:1: key needs one of"},
        {"1 key tap-down now\n", "keys.txt:1: key needs one of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<InputEvent> events;
        std::string error;
        EXPECT_FALSE(host::parseInputScript(c.text, "keys.txt", events, error));
        // Looks for a part of the message, so the wording after "key needs one of" may change
        // freely.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A script saved with CRs alone read as one long comment, played nothing and exited 0.
TEST(InputScriptLines, EveryWayOfEndingALineEndsOne) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"LF", "# taps\n10 down 5 6\n11 up 5 6\n"},
        {"CR LF", "# taps\r\n10 down 5 6\r\n11 up 5 6\r\n"},
        {"CR", "# taps\r10 down 5 6\r11 up 5 6\r"},
        {"CR, no last one", "# taps\r10 down 5 6\r11 up 5 6"},
        {"a mix", "# taps\r\n10 down 5 6\r11 up 5 6\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<InputEvent> events;
        std::string error;
        ASSERT_TRUE(host::parseInputScript(c.text, "taps.txt", events, error)) << error;
        // The comment line gives no event. Were a CR not a line end, "# taps" would swallow both
        // events and leave none.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].kind, Kind::Down);
        EXPECT_EQ(events[1].frame, 11u);
    }
    // A line number counts CRs as line ends too.
    std::vector<InputEvent> events;
    std::string error;
    EXPECT_FALSE(host::parseInputScript("# taps\r10 down 5 6\r11 jump\r", "taps.txt", events, error));
    EXPECT_NE(error.find("taps.txt:3: unknown event 'jump'"), std::string::npos) << error;
}

} // namespace
