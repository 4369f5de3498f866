// A window's input without a window: keys and mouse clicks as SDL hands them over, a
// gamepad through SDL's virtual joystick (no device needed), where a click lands on a
// letterboxed picture, and a whole play by pad.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/KeyBindings.h"
#include "engine/core/TextEntry.h"
#include "host/InputScript.h"
#include "host/WindowInput.h"
#include "tests/cli/program_run.h"

namespace {

using host::InputEvent;
using host::Pending;
using host::WindowInput;
using Kind = InputEvent::Kind;

SDL_Event keyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event mouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

std::vector<Kind> kinds(const std::vector<Pending>& events) {
    std::vector<Kind> out;
    for (const auto& p : events) out.push_back(p.event.kind);
    return out;
}

std::vector<Kind> feed(WindowInput& input, const std::vector<SDL_Event>& events) {
    std::vector<Pending> out;
    for (const auto& e : events) input.handle(e, out);
    return kinds(out);
}

TEST(WindowInputKeys, KeysBecomeTheGamesInput) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<Kind> heard;
    };
    const SDL_Keycode space = SDLK_SPACE, enter = SDLK_RETURN;
    const std::vector<Case> cases = {
        {"space is the tap key, held and let go", {keyEvent(space, true), keyEvent(space, false)},
         {Kind::KeyTapDown, Kind::KeyTapUp}},
        {"a key's auto-repeat is no new press", {keyEvent(enter, true), keyEvent(enter, true, true), keyEvent(enter, false)},
         {Kind::KeyTapDown, Kind::KeyTapUp}},
        {"two tap keys make one press: down with the first, up with the last",
         {keyEvent(space, true), keyEvent(enter, true), keyEvent(space, false), keyEvent(enter, false)},
         {Kind::KeyTapDown, Kind::KeyTapUp}},
        {"back and menu keys are heard on release",
         {keyEvent(SDLK_ESCAPE, true), keyEvent(SDLK_ESCAPE, false), keyEvent(SDLK_BACKSPACE, false),
          keyEvent(SDLK_F1, true), keyEvent(SDLK_F1, false)},
         {Kind::KeyBack, Kind::KeyBack, Kind::KeyMenu}},
        {"the four arrows are heard when pressed",
         {keyEvent(SDLK_LEFT, true), keyEvent(SDLK_LEFT, false), keyEvent(SDLK_RIGHT, true), keyEvent(SDLK_UP, true),
          keyEvent(SDLK_DOWN, true), keyEvent(SDLK_DOWN, false)},
         {Kind::KeyLeft, Kind::KeyRight, Kind::KeyUp, Kind::KeyDown}},
        {"the first mouse move after an arrow is a hover, once",
         {keyEvent(SDLK_UP, true), mouseEvent(SDL_MOUSEMOTION, 10, 10), mouseEvent(SDL_MOUSEMOTION, 20, 10)},
         {Kind::KeyUp, Kind::Hover}},
        {"a mouse move with no arrow before it is nothing", {mouseEvent(SDL_MOUSEMOTION, 10, 10)}, {}},
        {"F11 is the window's, not the game's", {keyEvent(SDLK_F11, true), keyEvent(SDLK_F11, false)}, {}},
        {"other keys do nothing", {keyEvent(SDLK_a, true), keyEvent(SDLK_a, false)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowInput input(1280, 720);
        EXPECT_EQ(feed(input, c.events), c.heard);
    }
}

TEST(WindowInputKeys, KeysOfThePlayersChoicePlayTheirRoles) {
    struct Case {
        const char* what;
        std::vector<std::pair<engine::KeyRole, SDL_Keycode>> chosen;
        std::vector<SDL_Event> events;
        std::vector<Kind> heard;
    };
    using engine::KeyRole;
    const std::vector<Case> cases = {
        {"a letter taps",
         {{KeyRole::Tap, SDLK_z}},
         {keyEvent(SDLK_z, true), keyEvent(SDLK_z, false)},
         {Kind::KeyTapDown, Kind::KeyTapUp}},
        {"Space made the back key is heard on release, as the back key is",
         {{KeyRole::Back, SDLK_SPACE}},
         {keyEvent(SDLK_SPACE, true), keyEvent(SDLK_SPACE, false), keyEvent(SDLK_RETURN, true)},
         {Kind::KeyBack, Kind::KeyTapDown}},
        {"the menu on a letter",
         {{KeyRole::Menu, SDLK_m}},
         {keyEvent(SDLK_m, true), keyEvent(SDLK_m, false)},
         {Kind::KeyMenu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::KeyBindings::get().reset();
        for (const auto& [role, key] : c.chosen) engine::KeyBindings::get().chooseKey(role, key);
        WindowInput input(1280, 720);
        EXPECT_EQ(feed(input, c.events), c.heard);
    }
    // The tap key held while it becomes the back key: its release ends the tap.
    engine::KeyBindings::get().reset();
    WindowInput input(1280, 720);
    EXPECT_EQ(feed(input, {keyEvent(SDLK_SPACE, true)}), std::vector<Kind>{Kind::KeyTapDown});
    engine::KeyBindings::get().chooseKey(engine::KeyRole::Back, SDLK_SPACE);
    EXPECT_EQ(feed(input, {keyEvent(SDLK_SPACE, false)}), std::vector<Kind>{Kind::KeyTapUp});
    engine::KeyBindings::get().reset();
}

TEST(WindowInputKeys, AKeyBeingChosenIsTheChoiceAndNotAPress) {
    engine::KeyBindings::get().reset();
    WindowInput input(1280, 720);
    int chosen = 0;
    engine::KeyBindings::get().captureNext([&](int key, int) { chosen = key; });
    // The arrows still move the frame while a choice waits; the next other key is the choice,
    // its release nothing.
    EXPECT_EQ(feed(input, {keyEvent(SDLK_LEFT, true), keyEvent(SDLK_ESCAPE, true), keyEvent(SDLK_ESCAPE, false),
                           keyEvent(SDLK_ESCAPE, true), keyEvent(SDLK_ESCAPE, false)}),
              (std::vector<Kind>{Kind::KeyLeft, Kind::KeyBack}));
    EXPECT_EQ(chosen, static_cast<int>(SDLK_ESCAPE));
    engine::KeyBindings::get().reset();
}

TEST(WindowInputKeys, AnOpenFieldTakesTheTypingAndNoKeyOfItReachesTheGame) {
    engine::KeyBindings::get().reset();
    WindowInput input(1280, 720);
    auto& entry = engine::TextEntry::get();
    std::vector<std::pair<std::string, engine::TextEntry::Event>> heard;
    auto textEvent = [](const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        return e;
    };
    // Return pressed the control that opened the field: its release still lets the tap go.
    std::vector<Kind> before = feed(input, {keyEvent(SDLK_RETURN, true)});
    entry.open("", 24, [&](const std::string& text, engine::TextEntry::Event e) { heard.emplace_back(text, e); });
    std::vector<Kind> typing =
        feed(input, {keyEvent(SDLK_RETURN, false), textEvent("A"), keyEvent(SDLK_SPACE, true), textEvent(" "),
                     keyEvent(SDLK_SPACE, false), textEvent("d\xc3\xa9"), keyEvent(SDLK_BACKSPACE, true),
                     keyEvent(SDLK_BACKSPACE, true, true), keyEvent(SDLK_BACKSPACE, false), textEvent("da"),
                     keyEvent(SDLK_LEFT, true), keyEvent(SDLK_ESCAPE, true)});
    EXPECT_EQ(before, (std::vector<Kind>{Kind::KeyTapDown}));
    EXPECT_EQ(typing, (std::vector<Kind>{Kind::KeyTapUp})) << "Space, the arrows and Escape are the field's";
    EXPECT_FALSE(entry.isOpen()) << "Escape let the field go";
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().first, "A da");
    EXPECT_EQ(heard.back().second, engine::TextEntry::Event::Cancelled);
    // The Escape that ended the typing is not the back key when it comes up.
    EXPECT_EQ(feed(input, {keyEvent(SDLK_ESCAPE, false), keyEvent(SDLK_ESCAPE, true), keyEvent(SDLK_ESCAPE, false)}),
              (std::vector<Kind>{Kind::KeyBack}));
}

TEST(WindowInputKeys, LeavingTheWindowLetsHeldKeysGo) {
    WindowInput input(1280, 720);
    SDL_Event focusLost{};
    focusLost.type = SDL_WINDOWEVENT;
    focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(feed(input, {keyEvent(SDLK_SPACE, true), focusLost, keyEvent(SDLK_SPACE, false)}),
              (std::vector<Kind>{Kind::KeyTapDown, Kind::KeyTapUp, Kind::Background}));
}

TEST(WindowInputWindow, AWindowOutOfSightSendsTheGameToTheBackgroundAndBack) {
    auto windowEvent = [](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    };
    struct Case {
        const char* what;
        Uint8 away, back;
    };
    const Case cases[] = {{"minimised and restored", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                          {"hidden and shown", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
                          {"focus lost and gained", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowInput input(1280, 720);
        // Shown at the start, the game is in front already: nothing to tell it.
        EXPECT_EQ(feed(input, {windowEvent(SDL_WINDOWEVENT_SHOWN), windowEvent(c.away), windowEvent(c.away),
                               windowEvent(c.back)}),
                  (std::vector<Kind>{Kind::Background, Kind::Foreground}));
    }
}

TEST(WindowInputKeys, WhileAScriptPlaysOnlyEscapeCountsAndStopsIt) {
    WindowInput input(1280, 720);
    input.setWatching(true);
    EXPECT_EQ(feed(input, {keyEvent(SDLK_SPACE, true), keyEvent(SDLK_SPACE, false),
                           mouseEvent(SDL_MOUSEBUTTONDOWN, 640, 360), mouseEvent(SDL_MOUSEBUTTONUP, 640, 360),
                           keyEvent(SDLK_BACKSPACE, false)}),
              std::vector<Kind>{});
    EXPECT_FALSE(input.takeStopWatching());
    EXPECT_EQ(feed(input, {keyEvent(SDLK_ESCAPE, true), keyEvent(SDLK_ESCAPE, false)}), std::vector<Kind>{});
    EXPECT_TRUE(input.takeStopWatching());
    input.setWatching(false);
    EXPECT_EQ(feed(input, {keyEvent(SDLK_SPACE, true)}), std::vector<Kind>{Kind::KeyTapDown});
}

TEST(WindowInputMouse, AClickOnALetterboxedWindowLandsWhereThePictureShowsIt) {
    struct Case {
        const char* what;
        int outW, outH;
        float perPoint; // output pixels per window point
        int x, y;       // the click, in window points
        bool touches;
        float gameX, gameY;
    };
    // A 1280x720 picture. 1000x1000: bars above and below, the picture 1000x562.5 from
    // y = 218. 2000x720: bars left and right, the picture at its own size from x = 360.
    const Case cases[] = {
        {"the window's centre is the picture's", 1000, 1000, 1, 500, 500, true, 640, 360},
        {"the picture's top-left corner", 1000, 1000, 1, 0, 219, true, 0, 1},
        {"on the bar above the picture", 1000, 1000, 1, 500, 100, false, 0, 0},
        {"on the bar below the picture", 1000, 1000, 1, 500, 790, false, 0, 0},
        {"bars at the sides", 2000, 720, 1, 1000, 360, true, 640, 360},
        {"left of the picture", 2000, 720, 1, 300, 360, false, 0, 0},
        {"a HiDPI window: points are two pixels", 2560, 1440, 2, 640, 360, true, 640, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowInput input(1280, 720);
        input.setFit(engine::Letterbox::fit(1280, 720, c.outW, c.outH), c.outW, c.outH, c.perPoint);
        std::vector<Pending> out;
        input.handle(mouseEvent(SDL_MOUSEBUTTONDOWN, c.x, c.y), out);
        input.handle(mouseEvent(SDL_MOUSEMOTION, c.x + 10, c.y), out);
        input.handle(mouseEvent(SDL_MOUSEBUTTONUP, c.x + 10, c.y), out);
        if (!c.touches) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(kinds(out), (std::vector<Kind>{Kind::Down, Kind::Move, Kind::Up}));
        // Within a pixel: the picture starts on a whole pixel of the output.
        EXPECT_NEAR(out[0].event.x, c.gameX, 1.0f);
        EXPECT_NEAR(out[0].event.y, c.gameY, 1.0f);
        // Moves go through the same fit: ten points across are ten points over the scale.
        const float scale = engine::Letterbox::fit(1280, 720, c.outW, c.outH).scaleX();
        EXPECT_NEAR(out[1].event.x - out[0].event.x, 10 * c.perPoint / scale, 0.01f);
    }
}

// A gamepad plugged in while the game runs: SDL's virtual joystick stands in for it.
class WindowInputGamepad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX; // button i is the controller's button i
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX; // axis i is the controller's axis i
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Vellora test pad";
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (joystick_) SDL_JoystickClose(joystick_);
        input_.reset();
        SDL_Quit();
    }
    // Presses or lets go a button, then hands every queued event to the input.
    std::vector<Kind> press(SDL_GameControllerButton button, bool down) {
        if (button != SDL_CONTROLLER_BUTTON_INVALID) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
        return pump();
    }
    std::vector<Kind> pump() {
        SDL_PumpEvents();
        std::vector<Pending> out;
        for (SDL_Event e; SDL_PollEvent(&e);) input_->handle(e, out);
        return kinds(out);
    }
    std::unique_ptr<WindowInput> input_ = std::make_unique<WindowInput>(1280, 720);
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(WindowInputGamepad, ButtonsAreTheTapBackAndMenuKeys) {
    pump(); // the pad's arrival
    ASSERT_EQ(input_->openGamepads(), 1u);
    struct Step {
        SDL_GameControllerButton button;
        bool down;
        std::vector<Kind> heard;
    };
    const Step steps[] = {
        {SDL_CONTROLLER_BUTTON_A, true, {Kind::KeyTapDown}},
        {SDL_CONTROLLER_BUTTON_A, false, {Kind::KeyTapUp}},
        {SDL_CONTROLLER_BUTTON_B, true, {}},
        {SDL_CONTROLLER_BUTTON_B, false, {Kind::KeyBack}},
        {SDL_CONTROLLER_BUTTON_START, true, {}},
        {SDL_CONTROLLER_BUTTON_START, false, {Kind::KeyMenu}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, {Kind::KeyLeft}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, {Kind::KeyRight}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, true, {Kind::KeyUp}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, false, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, {Kind::KeyDown}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, {}},
        {SDL_CONTROLLER_BUTTON_X, true, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(SDL_GameControllerGetStringForButton(s.button)) + (s.down ? " down" : " up"));
        EXPECT_EQ(press(s.button, s.down), s.heard);
    }
}

TEST_F(WindowInputGamepad, ChosenButtonsPlayTheirRoles) {
    pump();
    engine::KeyBindings::get().reset();
    engine::KeyBindings::get().chooseButton(engine::KeyRole::Tap, SDL_CONTROLLER_BUTTON_X);
    engine::KeyBindings::get().chooseButton(engine::KeyRole::Menu, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X, true), std::vector<Kind>{Kind::KeyTapDown});
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X, false), std::vector<Kind>{Kind::KeyTapUp});
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A, true), std::vector<Kind>{});
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A, false), std::vector<Kind>{Kind::KeyMenu});
    // Pulled out with the chosen tap button held: the tap goes up.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X, true), std::vector<Kind>{Kind::KeyTapDown});
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0) << SDL_GetError();
    EXPECT_EQ(pump(), std::vector<Kind>{Kind::KeyTapUp});
    engine::KeyBindings::get().reset();
}

TEST_F(WindowInputGamepad, PadAndKeyboardShareOneTapAndAPulledPadLetsGo) {
    // Plugging in and pulling out are told with --verbose, by the pad's name.
    engine::setLogVerbose(true);
    testing::internal::CaptureStderr();
    pump();
    std::vector<Pending> out;
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A, true), std::vector<Kind>{Kind::KeyTapDown});
    input_->handle(keyEvent(SDLK_SPACE, true), out);
    input_->handle(keyEvent(SDLK_SPACE, false), out);
    EXPECT_TRUE(out.empty()); // the pad still holds the tap
    // Pulled out with A held: the tap goes up, and the pad is closed.
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0) << SDL_GetError();
    EXPECT_EQ(pump(), std::vector<Kind>{Kind::KeyTapUp});
    EXPECT_EQ(input_->openGamepads(), 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    engine::setLogVerbose(false);
    EXPECT_NE(said.find("gamepad: Vellora test pad connected (1 pad)"), std::string::npos) << said;
    EXPECT_NE(said.find("gamepad: Vellora test pad disconnected"), std::string::npos) << said;
}

TEST_F(WindowInputGamepad, TheStickIsAnArrowOncePushedWellOver) {
    pump();
    auto tilt = [&](SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
        return pump();
    };
    struct Step {
        SDL_GameControllerAxis axis;
        Sint16 value;
        std::vector<Kind> heard;
    };
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 8000, {}},             // inside the dead zone
        {SDL_CONTROLLER_AXIS_LEFTX, 30000, {Kind::KeyRight}}, // pushed over: one arrow
        {SDL_CONTROLLER_AXIS_LEFTX, 32000, {}},            // held there: no more
        {SDL_CONTROLLER_AXIS_LEFTX, 15000, {}},            // easing back, not yet let go
        {SDL_CONTROLLER_AXIS_LEFTX, 25000, {}},            // so no second arrow
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, -30000, {Kind::KeyLeft}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {}},
        {SDL_CONTROLLER_AXIS_LEFTY, -30000, {Kind::KeyUp}}, // the stick's y grows downwards
        {SDL_CONTROLLER_AXIS_LEFTY, 0, {}},
        {SDL_CONTROLLER_AXIS_LEFTY, 30000, {Kind::KeyDown}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 30000, {}}, // the other stick is not the focus's
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(SDL_GameControllerGetStringForAxis(s.axis)) + " " + std::to_string(s.value));
        EXPECT_EQ(tilt(s.axis, s.value), s.heard);
    }
}

// The whole way by pad alone: the virtual pad's presses become the game's input as a window
// hands it over, and the program plays them headless from the menu into a level, back through
// the pause bar's menu button, and into the settings and out again.
TEST_F(WindowInputGamepad, APadAloneGoesFromTheMenuIntoALevelBackAndThroughTheSettings) {
    pump();
    std::string script;
    auto at = [&](unsigned long frame, auto&& act) {
        act();
        SDL_PumpEvents();
        std::vector<Pending> out;
        for (SDL_Event e; SDL_PollEvent(&e);) input_->handle(e, out);
        for (Pending& p : out) {
            p.event.frame = frame;
            script += host::formatInputEvent(p.event) + "\n";
        }
    };
    auto button = [&](SDL_GameControllerButton b, bool down) {
        return [=, this] { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); };
    };
    auto stick = [&](Sint16 x) { return [=, this] { SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x); }; };
    at(150, button(SDL_CONTROLLER_BUTTON_DPAD_UP, true)); // the frame shows, on play
    at(151, button(SDL_CONTROLLER_BUTTON_DPAD_UP, false));
    at(160, button(SDL_CONTROLLER_BUTTON_A, true)); // play: the selected level opens
    at(161, button(SDL_CONTROLLER_BUTTON_A, false));
    at(400, button(SDL_CONTROLLER_BUTTON_B, true)); // the pause bar, its menu button framed
    at(401, button(SDL_CONTROLLER_BUTTON_B, false));
    at(440, button(SDL_CONTROLLER_BUTTON_A, true)); // back to the menu
    at(441, button(SDL_CONTROLLER_BUTTON_A, false));
    at(600, stick(-30000)); // from play to the settings button
    at(605, stick(0));
    at(620, button(SDL_CONTROLLER_BUTTON_A, true)); // the settings panel
    at(621, button(SDL_CONTROLLER_BUTTON_A, false));
    at(800, stick(30000)); // along its row
    at(805, stick(0));
    at(820, button(SDL_CONTROLLER_BUTTON_B, true)); // and out again
    at(821, button(SDL_CONTROLLER_BUTTON_B, false));
    ASSERT_NE(script.find("key up"), std::string::npos) << script;

    const auto dir = cli_test::freshDir("vellora-pad");
    std::ofstream(dir / "pad.txt") << script;
    const int status = cli_test::runProgram({VELLORA_BIN, "--headless", "--menu", "--pref", "completed=20", "--pref",
                                             "selected=20", "--data-dir", (dir / "data").string(), "--frames", "1000",
                                             "--input", (dir / "pad.txt").string(), "--dump",
                                             (dir / "dump.json").string()});
    ASSERT_EQ(status, 0) << script;
    rapidjson::Document dump;
    cli_test::readDump(dir / "dump.json", dump);
    ASSERT_TRUE(dump.IsObject());
    const auto& game = dump["game"];
    EXPECT_EQ(game["levelIndex"].GetInt(), 20) << "the level was played";
    EXPECT_TRUE(game["menu"]["shown"].GetBool()) << "and left for the menu";
    EXPECT_FALSE(game["menu"]["settingsOpen"].GetBool());
    EXPECT_STREQ(game["focus"]["screen"].GetString(), "menu");
    EXPECT_STREQ(game["focus"]["item"].GetString(), "settings");
    EXPECT_TRUE(game["focus"]["shown"].GetBool());
    std::filesystem::remove_all(dir);
}

} // namespace
