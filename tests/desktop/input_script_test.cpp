// Key events in input scripts: read, written back unchanged, and refused when misspelt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/InputScript.h"

namespace {

using host::InputEvent;
using Kind = InputEvent::Kind;

TEST(InputScriptKeys, EveryKeyReadsAndWritesBack) {
    const std::string text = "1 key back\n2 key menu\n3 key tap-down\n4 key tap-up\n5 key left\n6 key right\n"
                             "7 key up\n8 key down\n9 hover\n";
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(host::parseInputScript(text, "keys.txt", events, error)) << error;
    const std::vector<Kind> expected = {Kind::KeyBack,  Kind::KeyMenu,  Kind::KeyTapDown, Kind::KeyTapUp, Kind::KeyLeft,
                                        Kind::KeyRight, Kind::KeyUp, Kind::KeyDown,    Kind::Hover};
    ASSERT_EQ(events.size(), expected.size());
    std::string written;
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i]);
        written += host::formatInputEvent(events[i]) + "\n";
    }
    EXPECT_EQ(written, text);
}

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
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

} // namespace
