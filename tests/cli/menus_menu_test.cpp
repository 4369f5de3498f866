// The main menu through the headless program: where it opens, the circles' states, taps on
// circles and arrows, and the settings panel over it.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus_run.h"

namespace {

using menus_cli::MenuResult;
using menus_cli::MenuRun;
using menus_cli::runMenu;

// The 1280 × 720 window the program opens by default; the season window is 0.42 H wide.
constexpr float kW = 1280, kH = 720;
// With kH = 720 this is 302.4 pixels. The circle spacing, the arrows and the bottom buttons below
// are derived from it, so changing the window size or this factor moves the taps together.
constexpr float kP = 0.42f * kH;
// Taps wait until the menu has faded in.
constexpr int kSettled = 160;

// Positions stay fractional here; Script::line rounds them to whole pixels when it writes them.
struct Point {
    float x, y; // window pixels, y down
};

// Layout positions are measured from the bottom edge, script positions from the top, so y is
// flipped: 0.2 H up is 144, which becomes 576 in the window.
Point fromGame(float x, float yUp) { return {x, kH - yUp}; }

// The centre of a level's circle while its page is in the window.
Point circleAt(int level) {
    // The seasons hold 16, 36 and 16 levels, laid out 4 × 4, 6 × 6 and 4 × 4. Level 51 gives first
    // = 16, columns = 6 and i = 35, which is column 5 of row 5.
    const int first = level < 16 ? 0 : (level < 52 ? 16 : 52);
    const int columns = level >= 16 && level < 52 ? 6 : 4;
    const int i = level - first;
    const float d = 0.16f * kP;
    // Half the grid's width in steps, 1.5 for four columns and 2.5 for six, which centres the grid
    // on the window.
    const float half = float(columns - 1) / 2;
    // Rows run downwards from the top, hence the minus on the row. Level 3 is column 3 of row 0: x
    // = 640 + 1.5 × 48.384 = 712.6, and 432.6 up, which is 287.4 in window pixels.
    return fromGame(kW / 2 + (float(i % columns) - half) * d, kH / 2 + (half - float(i / columns)) * d);
}

// Gives a press equally far from two neighbouring circles, for the cases that check which level a
// tie goes to.
Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The right arrow on an edge page, where it has closed in on the window.
const Point kRightArrow = fromGame(kW / 2 + 0.34f * kP + 0.425f * 0.15f * kW, kH / 2);
// Mirrors kRightArrow about the window's middle: x is about 455.6 here and 824.4 there. Like it,
// this holds only on the first and last pages; on the middle page the arrows stand further out.
const Point kLeftArrow = fromGame(kW / 2 - 0.34f * kP - 0.425f * 0.15f * kW, kH / 2);
// The bottom row shares the height 0.2 H. Settings and sound stand under the two edges of the
// season window, at x = 488.8 and 791.2, with play between them at 640.
const Point kSettingsButton = fromGame(kW / 2 - kP / 2, 0.2f * kH);
const Point kPlayButton = fromGame(kW / 2, 0.2f * kH);
const Point kSoundButton = fromGame(kW / 2 + kP / 2, 0.2f * kH);
// Near the top right corner, at about (1203, 72), well away from the season window and the
// settings row.
const Point kCloseButton = fromGame(0.94f * kW, 0.9f * kH);
// The settings row: the buttons of the pages the build names, then the leaderboards, two
// picture widths (bw = 0.1 H) apart: all four from W / 2 - 4 bw, fewer centred.
const int kRowButtons = 1 + (std::string(VELLORA_HOMEPAGE).empty() ? 0 : 1) +
                        (std::string(VELLORA_FACEBOOK_PAGE).empty() ? 0 : 1) +
                        (std::string(VELLORA_TWITTER_PAGE).empty() ? 0 : 1);
// With four buttons the middle is 640 - 72 = 568 and the ends are 3 × 72 = 216 to each side, at
// 352 and 784. With two they stand at 568 and 712. This must stay below kRowButtons and above the
// two button positions that use it, because these constants are initialised at run time in the
// order they are written.
const float kRowMiddle = kRowButtons == 4 ? kW / 2 - 0.1f * kH : kW / 2;
// Without a homepage there is no rate button: a press where the full row has it.
const Point kRateButton = fromGame(
    std::string(VELLORA_HOMEPAGE).empty() ? kW / 2 - 4 * 0.1f * kH : kRowMiddle - (kRowButtons - 1) * 0.1f * kH, kH / 2);
// The leaderboards end the row, so this is its rightmost position; when no page is named it is the
// only button and stands at x = 640.
const Point kLeaderboardsButton = fromGame(kRowMiddle + (kRowButtons - 1) * 0.1f * kH, kH / 2);

// Builds the text of an input script, one event a line. Calls chain on the same object and append
// in call order; nothing sorts them, so the tests add events by rising frame. A chain on a
// temporary is fine as long as it ends in str(), which returns a copy of the text.
class Script {
public:
    // Takes two frames: tap(160, circleAt(3)) writes "160 down 713 287" and "161 up 713 287".
    // Whatever the tap sets off is therefore counted from frame + 1.
    Script& tap(int frame, Point p) {
        line(frame, "down", p);
        line(frame + 1, "up", p);
        return *this;
    }
    // With move and up, this lets a press begin in one place and end in another, which tap cannot
    // express.
    Script& down(int frame, Point p) { return line(frame, "down", p); }
    Script& move(int frame, Point p) { return line(frame, "move", p); }
    Script& up(int frame, Point p) { return line(frame, "up", p); }
    // A key event has no position and no release: back(160) writes the single line "160 key back".
    Script& back(int frame) {
        text_ << frame << " key back\n";
        return *this;
    }
    std::string str() const { return text_.str(); }

private:
    // Rounding to the nearest pixel can shift a computed position by up to half a pixel.
    Script& line(int frame, const char* what, Point p) {
        text_ << frame << ' ' << what << ' ' << std::lround(p.x) << ' ' << std::lround(p.y) << '\n';
        return *this;
    }
    std::ostringstream text_;
};

// A missing menu, a missing member and a member of another type all read as false, so a false
// result alone does not show that the dump held the member. HasMember comes first because
// RapidJSON's operator[] asserts on a name that is not there.
bool menuBool(const MenuResult& r, const char* name) {
    const auto* m = r.menu();
    return m && m->HasMember(name) && (*m)[name].IsBool() && (*m)[name].GetBool();
}

// Missing or mistyped reads as -1, a value none of the tests expects, so an absent member fails
// the comparison instead of passing for 0.
int menuInt(const MenuResult& r, const char* name) {
    const auto* m = r.menu();
    return m && m->HasMember(name) && (*m)[name].IsInt() ? (*m)[name].GetInt() : -1;
}

TEST(MenuCli, OpensOnTheSeasonOfTheSelectedLevel) {
    struct Case {
        int selected;
        int page;
        bool leftActive, rightActive;
        int leftOpacity, rightOpacity;
    };
    // Levels 15 and 16, and 51 and 52, lie on either side of the season borders. An arrow that
    // leads nowhere is expected inactive and dimmed to 50; the others are at 255.
    const Case cases[] = {
        {5, 0, false, true, 50, 255},  {15, 0, false, true, 50, 255}, {16, 1, true, true, 255, 255},
        {20, 1, true, true, 255, 255}, {51, 1, true, true, 255, 255}, {52, 2, true, false, 255, 50},
        {60, 2, true, false, 255, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("selected " + std::to_string(c.selected));
        MenuRun run;
        // No taps are sent, so the run need not last until kSettled: the page and the arrows are
        // already right while the menu is fading in.
        run.frames = 30;
        // completed=67 leaves no circle locked, so any of the 68 levels can be the selected one.
        run.prefs = {"completed=67", "selected=" + std::to_string(c.selected)};
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_NE(r.menu(), nullptr);
        EXPECT_TRUE(menuBool(r, "shown"));
        EXPECT_EQ(menuInt(r, "page"), c.page);
        EXPECT_EQ(menuInt(r, "level"), c.selected);
        EXPECT_EQ(menuBool(r, "leftArrowActive"), c.leftActive);
        EXPECT_EQ(menuBool(r, "rightArrowActive"), c.rightActive);
        EXPECT_EQ(menuInt(r, "leftArrowOpacity"), c.leftOpacity);
        EXPECT_EQ(menuInt(r, "rightArrowOpacity"), c.rightOpacity);
    }
}

// Checks the state of each circle on all three pages, not just those in the window. The level
// whose index equals "completed" counts as open, since it is the next one to win.
TEST(MenuCli, CirclesAreOpenUpToTheCompletedLevel) {
    struct Case {
        int completed;
        int selected;
    };
    for (const Case c : {Case{0, 0}, Case{20, 0}, Case{20, 18}}) {
        SCOPED_TRACE("completed " + std::to_string(c.completed) + " selected " + std::to_string(c.selected));
        MenuRun run;
        run.frames = 30;
        run.prefs = {"completed=" + std::to_string(c.completed), "selected=" + std::to_string(c.selected)};
        const MenuResult r = runMenu(run);
        ASSERT_NE(r.menu(), nullptr);
        ASSERT_EQ((*r.menu())["circles"].Size(), 68u);
        for (int level = 0; level < 68; ++level) {
            // Selected is tested first, so it wins over open and locked. With completed 20 and
            // selected 18, level 18 is 2, levels 19 and 20 are 1, and 21 onwards are 3.
            const int expected = level == c.selected ? 2 : (level > c.completed ? 3 : 1);
            EXPECT_EQ(r.circleState(level), expected) << "level " << level;
        }
    }
}

// Each case sends one gesture and then compares both the menu's level and the stored choice. Where
// the gesture must do nothing, the expected numbers are the ones the run started with.
TEST(MenuCli, TapsOnCircles) {
    struct Case {
        const char* name;
        std::vector<std::string> prefs;
        std::string script;
        int level;    // the menu's current level afterwards
        int selected; // the stored choice afterwards
    };
    // The second-season cases start from selected=20 so that the menu opens on page 1; circleAt is
    // only right for the page in the window. In the last case (100, 100) lies left of the season
    // window, which begins at x = 488.8, and ending the drag on an open circle must not select it.
    const Case cases[] = {
        {"an open circle is selected", {"completed=5", "selected=0"}, Script().tap(kSettled, circleAt(3)).str(), 3, 3},
        {"a locked circle does nothing",
         {"completed=0", "selected=0"},
         Script().tap(kSettled, circleAt(5)).str(),
         0,
         0},
        {"a locked neighbour does nothing",
         {"completed=2", "selected=0"},
         Script().tap(kSettled, circleAt(3)).str(),
         0,
         0},
        {"halfway between two circles the lower level wins",
         {"completed=30", "selected=20"},
         Script().tap(kSettled, midpoint(circleAt(16), circleAt(17))).str(),
         16,
         16},
        {"halfway between two rows the lower level wins",
         {"completed=30", "selected=20"},
         Script().tap(kSettled, midpoint(circleAt(27), circleAt(21))).str(),
         21,
         21},
        {"the last circle of the second season is its bottom-right one",
         {"completed=67", "selected=20"},
         Script().tap(kSettled, circleAt(51)).str(),
         51,
         51},
        {"a tap that starts outside the window is not claimed",
         {"completed=5", "selected=0"},
         Script().down(kSettled, {100, 100}).move(kSettled + 2, circleAt(3)).up(kSettled + 4, circleAt(3)).str(),
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRun run;
        run.frames = kSettled + 30;
        run.prefs = c.prefs;
        run.script = c.script;
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_TRUE(menuBool(r, "shown"));
        EXPECT_EQ(menuInt(r, "level"), c.level);
        EXPECT_EQ(r.gameInt("selected"), c.selected);
    }
}

TEST(MenuCli, TappingTheSelectedCircleStartsItsLevel) {
    MenuRun run;
    // The second tap is released at frame 171 and the fade takes 90 frames at 60 a second, so the
    // level opens around frame 261, well before the run ends at 310.
    run.frames = kSettled + 150;
    run.prefs = {"completed=5", "selected=0"};
    // The first tap selects, the second starts; the menu fades out over 1.5 s first.
    run.script = Script().tap(kSettled, circleAt(3)).tap(kSettled + 10, circleAt(3)).str();
    const MenuResult r = runMenu(run);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_FALSE(menuBool(r, "shown"));
    EXPECT_EQ(r.gameInt("levelIndex"), 3);
    EXPECT_EQ(r.gameInt("selected"), 3);
    // Two taps but one effect in the whole run: a repeat at the fade's end or a second start would
    // raise the count.
    EXPECT_EQ(r.events("audio", "playEffect").size(), 1u);
}

TEST(MenuCli, PlayStartsTheSelectedLevelAfterTheFade) {
    struct Case {
        int selected;
        int frames;
        bool menuShown;
    };
    // The fade-out takes 1.0 s and waits 0.5 s more before the level opens. (A stored choice
    // outside the play order, which --pref refuses, is a test of the game's own.)
    for (const Case c : {Case{7, kSettled + 80, true}, Case{7, kSettled + 100, false}}) {
        SCOPED_TRACE("selected " + std::to_string(c.selected) + ", " + std::to_string(c.frames) + " frames");
        MenuRun run;
        // The 1.5 s are 90 frames, and the two cases stop 80 and 100 frames after the tap, one on
        // each side of the change.
        run.frames = c.frames;
        run.prefs = {"completed=10", "selected=" + std::to_string(c.selected)};
        run.script = Script().tap(kSettled, kPlayButton).str();
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(menuBool(r, "shown"), c.menuShown);
        // The level index is compared only in the run long enough for the level to have opened.
        if (!c.menuShown) {
            EXPECT_EQ(r.gameInt("levelIndex"), c.selected);
        }
        // Holds in both cases, so the effect belongs to the press and not to the level's opening.
        EXPECT_EQ(r.events("audio", "playEffect").size(), 1u);
    }
}

TEST(MenuCli, ArrowsTurnOnePagePerSlide) {
    struct Case {
        const char* name;
        int selected;
        std::string script;
        int page;
    };
    // The tap that turns from page 1 to page 2 aims at x = 872.8 instead of kRightArrow's 824.4,
    // because on the middle page the arrow stands at half of kP from the centre. Had the quick
    // taps at +6 and +12 counted, that case would end on page 2.
    const Case cases[] = {
        {"one tap turns one page", 0, Script().tap(kSettled, kRightArrow).str(), 1},
        {"a second quick tap is ignored while the page slides", 0,
         Script().tap(kSettled, kRightArrow).tap(kSettled + 6, kRightArrow).tap(kSettled + 12, kRightArrow).str(), 1},
        {"taps after the slide turn again", 0,
         Script()
             .tap(kSettled, kRightArrow)
             .tap(kSettled + 60, fromGame(kW / 2 + 0.5f * kP + 0.425f * 0.15f * kW, kH / 2))
             .str(),
         2},
        {"the left arrow does nothing on the first page", 0, Script().tap(kSettled, kLeftArrow).str(), 0},
        {"the right arrow does nothing on the last page", 60, Script().tap(kSettled, kRightArrow).str(), 2},
        {"the left arrow turns back", 60, Script().tap(kSettled, kLeftArrow).str(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRun run;
        // The latest tap falls at kSettled + 60, which leaves about 60 frames for its slide to
        // finish before the dump.
        run.frames = kSettled + 120;
        run.prefs = {"completed=67", "selected=" + std::to_string(c.selected)};
        run.script = c.script;
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(menuInt(r, "page"), c.page);
        EXPECT_EQ(menuBool(r, "leftArrowActive"), c.page != 0);
        EXPECT_EQ(menuBool(r, "rightArrowActive"), c.page != 2);
        // Turning pages never changes the chosen level.
        EXPECT_EQ(menuInt(r, "level"), c.selected);
    }
}

TEST(MenuCli, SettingsCloseButtonWaitsTwoSeconds) {
    struct Case {
        int pressAfter; // frames after the panel opened
        bool open;      // still open 2.5 s after the press
    };
    // Two seconds are 120 frames, so 30 and 100 come too early and 130 is accepted. The early runs
    // still go on past the two seconds, which shows that an early press is dropped and not held
    // until the button wakes.
    for (const Case c : {Case{30, true}, Case{100, true}, Case{130, false}}) {
        SCOPED_TRACE("close pressed after " + std::to_string(c.pressAfter) + " frames");
        MenuRun run;
        // The tap is released one frame after it goes down, and the panel's time is counted from
        // there.
        const int opened = kSettled + 1;
        // 150 frames are more than the 132 that closing takes at 2.2 s, so an accepted press has
        // fully closed the panel by the dump.
        run.frames = opened + c.pressAfter + 150;
        run.script = Script().tap(kSettled, kSettingsButton).tap(opened + c.pressAfter, kCloseButton).str();
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(menuBool(r, "shown"));
        EXPECT_EQ(menuBool(r, "settingsOpen"), c.open);
    }
}

TEST(MenuCli, BackKeyClosesTheSettingsAtAnyTime) {
    // Two frames after opening is well inside the two seconds in which the close button ignores
    // presses; the back key has no such wait.
    for (const int after : {2, 60, 200}) {
        SCOPED_TRACE("back after " + std::to_string(after) + " frames");
        const int opened = kSettled + 1;
        MenuRun run;
        run.frames = opened + after + 140;
        run.script = Script().tap(kSettled, kSettingsButton).back(opened + after).str();
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        // Closing takes 2.2 s, and the menu stays.
        EXPECT_TRUE(menuBool(r, "shown"));
        EXPECT_FALSE(menuBool(r, "settingsOpen"));
        // Reaching the last frame shows that the key was spent on the panel: with no panel open
        // the same key ends the run early.
        EXPECT_EQ(r.dump["frame"].GetInt(), run.frames);
    }
}

TEST(MenuCli, BackKeyWithoutPanelEndsTheGame) {
    MenuRun run;
    run.frames = kSettled + 60;
    run.script = Script().back(kSettled).str();
    const MenuResult r = runMenu(run);
    ASSERT_EQ(r.exitCode, 0);
    // The exit code is 0 either way, so the frame count is what tells an early end from a full
    // run.
    EXPECT_LT(r.dump["frame"].GetInt(), run.frames);
}

TEST(MenuCli, NoTouchReachesTheMenuUnderTheSettings) {
    const int opened = kSettled + 1;
    // The same 130 frames after which the close button accepts a press, so the panel is past its
    // wait and what follows is not ignored merely for coming too early.
    const int ready = opened + 130;
    MenuRun run;
    run.frames = ready + 60;
    run.prefs = {"completed=5", "selected=0"};
    // Each tap would do something on the bare menu: circle 3 is open because completed is 5, and
    // the others hit play, sound, an arrow and settings. The arrow is pressed 0.14 H, about 101
    // pixels, above its centre to keep off the height of the settings row.
    run.script = Script()
                     .tap(kSettled, kSettingsButton)
                     .tap(ready, circleAt(3))
                     .tap(ready + 4, kPlayButton)
                     .tap(ready + 8, kSoundButton)
                     .tap(ready + 12, fromGame(kRightArrow.x, kH / 2 + 0.14f * kH))
                     .tap(ready + 16, kSettingsButton)
                     .str();
    const MenuResult r = runMenu(run);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(menuBool(r, "shown"));
    EXPECT_TRUE(menuBool(r, "settingsOpen"));
    EXPECT_EQ(menuInt(r, "page"), 0);
    EXPECT_EQ(menuInt(r, "level"), 0);
    EXPECT_EQ(r.gameInt("selected"), 0);
    EXPECT_EQ(r.gameInt("soundState"), 0);
    // This is what would betray a press on play: it sounds at once, while the run ends some 55
    // frames later, before a 90-frame fade could have hidden the menu.
    EXPECT_TRUE(r.events("audio", "playEffect").empty());
}

TEST(MenuCli, SettingsRowButtons) {
    struct Case {
        const char* name;
        std::string online;
        std::vector<std::string> prefs;
        Point button;
        const char* service; // what the press calls, or null
        const char* call;
        const char* absentService; // what it must not call, or null
        const char* absentCall;
        bool noInternetShown;
        bool leaderboardsOpen;
    };
    // The rate button is there only when the build names the game's homepage; without it a
    // press where it would be opens nothing and says nothing.
    const bool homepage = std::string(VELLORA_HOMEPAGE).size() > 0;
    const Case cases[] = {
        {"rate while online opens the homepage and reports it",
         "1",
         {},
         kRateButton,
         homepage ? "url" : nullptr,
         "openURL",
         homepage ? nullptr : "url",
         "openURL",
         false,
         false},
        {"rate while offline shows the red message and reports nothing",
         "0",
         {},
         kRateButton,
         nullptr,
         nullptr,
         "analytics",
         "logEvent",
         homepage,
         false},
        // The first press used to sign in and show nothing; only the second showed them.
        {"leaderboards before any sign-in signs in and shows them",
         "1",
         {"gplayconnected=0"},
         kLeaderboardsButton,
         "games",
         "signIn",
         nullptr,
         nullptr,
         false,
         true},
        {"leaderboards after a sign-in shows them",
         "1",
         {"gplayconnected=1"},
         kLeaderboardsButton,
         "games",
         "showAllLeaderboards",
         nullptr,
         nullptr,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int opened = kSettled + 1;
        const int ready = opened + 130;
        MenuRun run;
        run.frames = ready + 30;
        run.prefs = c.prefs;
        // Sets the connection state through the program's environment, so the result does not
        // depend on the machine's own network.
        run.env = {{"VELLORA_ONLINE", c.online}};
        run.script = Script().tap(kSettled, kSettingsButton).tap(ready, c.button).str();
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        // The null check has to come before events, which takes std::string: building one from a
        // null pointer is undefined. A null service also means that the call named beside it is
        // not looked at.
        if (c.service) {
            EXPECT_FALSE(r.events(c.service, c.call).empty());
        }
        if (c.absentService) {
            EXPECT_TRUE(r.events(c.absentService, c.absentCall).empty());
        }
        EXPECT_EQ(menuBool(r, "noInternetShown"), c.noInternetShown);
        EXPECT_EQ(menuBool(r, "leaderboardsOpen"), c.leaderboardsOpen);
        // No button of the row closes the panel, whether it opens something over it or not.
        EXPECT_TRUE(menuBool(r, "settingsOpen"));
    }
}

// Three layers are stacked here: the card over the settings panel over the menu. One tap or one
// back key must take away the top layer and nothing else.
TEST(MenuCli, LeaderboardsCardClosesByTapOrBackKey) {
    struct Case {
        const char* name;
        bool byBackKey;
    };
    for (const Case c : {Case{"a tap", false}, Case{"the back key", true}}) {
        SCOPED_TRACE(c.name);
        const int opened = kSettled + 1;
        const int ready = opened + 130;
        MenuRun run;
        run.frames = ready + 60;
        run.prefs = {"gplayconnected=1"};
        Script s;
        s.tap(kSettled, kSettingsButton).tap(ready, kLeaderboardsButton);
        // The closing tap is aimed at the place of the menu's play button, so one that fell
        // through both layers would play an effect and be caught by the last check.
        if (c.byBackKey)
            s.back(ready + 20);
        else
            s.tap(ready + 20, kPlayButton);
        run.script = s.str();
        const MenuResult r = runMenu(run);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_FALSE(menuBool(r, "leaderboardsOpen"));
        // Only the card closes: the settings panel stays, and the menu under it heard nothing.
        EXPECT_TRUE(menuBool(r, "settingsOpen"));
        EXPECT_TRUE(r.events("audio", "playEffect").empty());
    }
}

} // namespace
