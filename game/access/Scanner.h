#pragma once
// One-switch play. With scanning on, the frame of the screen in front (the menu and its
// season pages, the settings panel, the pause bar, the rating offer) steps by itself from
// control to control, one step at the chosen rate, and the one switch presses the framed
// control: Space, Return, a pad's A, or a click or touch anywhere. In a level the switch is
// the finger; for one scan step at the start of each attempt the frame rests on the pause
// button instead, and holding the switch down for a second and a half opens the pause bar
// too. The pause bar's frame then scans its buttons and a resume button.
#include <string>

namespace game {

class KeyFocus;
class GameScene;

class Scanner {
public:
    Scanner() = delete;
    // Holding the switch this long in a level opens the pause bar (frames, at 60 a second).
    static constexpr int kLongPressFrames = 90;

    // Puts scanning to work on the running director: its step every frame and the touch that
    // presses the framed control. Again after a director is made anew; harmless twice.
    static void install();
    // The focus of the screen in front, whether or not it is engaged, or null in a level as
    // it is played; screen names it ("menu", "settings", "pause", "rate").
    static KeyFocus* screenFocus(std::string* screen = nullptr);
    // The frame's place in the current step, for tests: frames since it last moved.
    static int framesOnControl();
    // Whether the scene's attempt is in its first scan step, when the switch opens the pause
    // bar (the frames of its opening fade do not count).
    static bool isOfferingPause(GameScene* scene);

private:
    static void update();
    static bool takeTouch();
};

} // namespace game
