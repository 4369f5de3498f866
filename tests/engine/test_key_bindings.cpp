// The keys and pad buttons behind the tap, back and menu roles: each role keeps its own, a
// chosen one joins its role and leaves any other, the arrows and F11 are never taken, and
// the names the keys file uses come back as the same keys.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/KeyBindings.h"

namespace {

using engine::KeyBindings;
using engine::KeyRole;

// Drives the one shared KeyBindings object through choosing keys and pad buttons for roles,
// handing the next press to a waiting callback, and turning keys and buttons into names and back.
// Because the tests work on that same object, the fixture resets it before and after each, so a
// choice made in one does not reach the next or whatever runs later in the process.
class KeyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override { KeyBindings::get().reset(); }
    void TearDown() override { KeyBindings::get().reset(); }
};

TEST_F(KeyBindingsTest, ChosenKeysJoinTheirRoleAndLeaveTheOthers) {
    struct Choice {
        KeyRole role;
        int key;
        // What chooseKey must return: false for a refused key, but true for kNoKey, which clears
        // the role's choice.
        bool taken;
    };
    struct Case {
        const char* what;
        std::vector<Choice> choices;
        std::vector<std::pair<int, KeyRole>> expect;
    };
    const Case cases[] = {
        {"nothing chosen",
         {},
         {{SDLK_SPACE, KeyRole::Tap},
          {SDLK_RETURN, KeyRole::Tap},
          {SDLK_ESCAPE, KeyRole::Back},
          {SDLK_BACKSPACE, KeyRole::Back},
          {SDLK_F1, KeyRole::Menu},
          {SDLK_z, KeyRole::None},
          {SDLK_LEFT, KeyRole::None}}},
        {"a letter for the tap", {{KeyRole::Tap, SDLK_z, true}}, {{SDLK_z, KeyRole::Tap}, {SDLK_SPACE, KeyRole::Tap}}},
        {"Space for the back key: Return still taps",
         {{KeyRole::Back, SDLK_SPACE, true}},
         {{SDLK_SPACE, KeyRole::Back}, {SDLK_RETURN, KeyRole::Tap}, {SDLK_ESCAPE, KeyRole::Back}}},
        {"a key moved from one role to another",
         {{KeyRole::Tap, SDLK_m, true}, {KeyRole::Menu, SDLK_m, true}},
         {{SDLK_m, KeyRole::Menu}}},
        {"the arrows and F11 are refused",
         {{KeyRole::Tap, SDLK_LEFT, false}, {KeyRole::Back, SDLK_F11, false}, {KeyRole::None, SDLK_q, false}},
         {{SDLK_LEFT, KeyRole::None}, {SDLK_F11, KeyRole::None}, {SDLK_q, KeyRole::None}}},
        {"a choice taken back",
         {{KeyRole::Tap, SDLK_z, true}, {KeyRole::Tap, KeyBindings::kNoKey, true}},
         {{SDLK_z, KeyRole::None}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& b = KeyBindings::get();
        // SetUp runs once for the whole table, so each case resets for itself; otherwise the
        // choices would pile up from row to row.
        b.reset();
        // Order matters: m goes to Tap and then to Menu, and the later choice keeps it. Roles are
        // looked up only after the last choice.
        for (const Choice& ch : c.choices) EXPECT_EQ(b.chooseKey(ch.role, ch.key), ch.taken);
        for (const auto& [key, role] : c.expect) EXPECT_EQ(b.roleOfKey(key), role) << SDL_GetKeyName(key);
    }
}

TEST_F(KeyBindingsTest, PadButtonsAsKeys) {
    auto& b = KeyBindings::get();
    EXPECT_EQ(b.roleOfButton(SDL_CONTROLLER_BUTTON_A), KeyRole::Tap);
    EXPECT_EQ(b.roleOfButton(SDL_CONTROLLER_BUTTON_B), KeyRole::Back);
    EXPECT_EQ(b.roleOfButton(SDL_CONTROLLER_BUTTON_START), KeyRole::Menu);
    EXPECT_TRUE(b.chooseButton(KeyRole::Tap, SDL_CONTROLLER_BUTTON_X));
    // A starts out in Tap, so giving it to Back must move it, while X, chosen just before, stays
    // in Tap.
    EXPECT_TRUE(b.chooseButton(KeyRole::Back, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(b.roleOfButton(SDL_CONTROLLER_BUTTON_X), KeyRole::Tap);
    EXPECT_EQ(b.roleOfButton(SDL_CONTROLLER_BUTTON_A), KeyRole::Back);
    EXPECT_FALSE(b.chooseButton(KeyRole::Menu, SDL_CONTROLLER_BUTTON_DPAD_UP));
    // 99 lies beyond SDL's controller buttons, so it must be refused and not stored.
    EXPECT_FALSE(b.chooseButton(KeyRole::Menu, 99));
    EXPECT_EQ(b.roleOfButton(SDL_CONTROLLER_BUTTON_DPAD_UP), KeyRole::None);
}

TEST_F(KeyBindingsTest, TheNextPressCanBeTakenOnceForAChoice) {
    auto& b = KeyBindings::get();
    EXPECT_FALSE(b.offerCapture(SDLK_z, KeyBindings::kNoButton)) << "nothing waits";
    int key = 0, button = 0, calls = 0;
    // The callback refers to this test's locals while the shared object outlives them; the press
    // offered below uses it up in time.
    b.captureNext([&](int k, int bt) {
        key = k;
        button = bt;
        ++calls;
    });
    EXPECT_TRUE(b.isCapturing());
    // A press names either a key or a button and passes the "none" value for the other; the
    // callback must receive both unchanged.
    EXPECT_TRUE(b.offerCapture(KeyBindings::kNoKey, SDL_CONTROLLER_BUTTON_Y));
    EXPECT_FALSE(b.offerCapture(SDLK_z, KeyBindings::kNoButton)) << "one press only";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(key, KeyBindings::kNoKey);
    EXPECT_EQ(button, SDL_CONTROLLER_BUTTON_Y);
}

TEST_F(KeyBindingsTest, NamesComeBackAsTheSameKeys) {
    // Keypad 5 is here because its name must not lead back to the 5 of the main keys.
    for (int key : {static_cast<int>(SDLK_z), static_cast<int>(SDLK_SPACE), static_cast<int>(SDLK_ESCAPE),
                    static_cast<int>(SDLK_F5), static_cast<int>(SDLK_KP_5)})
        EXPECT_EQ(KeyBindings::keyFromName(KeyBindings::keyName(key)), key) << KeyBindings::keyName(key);
    for (int button : {0, 1, 4, 6, 9}) EXPECT_EQ(KeyBindings::buttonFromName(KeyBindings::buttonName(button)), button);
    EXPECT_EQ(KeyBindings::keyFromName("no such key"), KeyBindings::kNoKey);
    EXPECT_EQ(KeyBindings::keyFromName(""), KeyBindings::kNoKey);
    EXPECT_EQ(KeyBindings::buttonFromName("trigger of doom"), KeyBindings::kNoButton);
}

} // namespace
