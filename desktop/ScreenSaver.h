#pragma once
// The screen saver stays away while a level is played in the focused window, and may come
// everywhere else: in the menu, the pause bar and the rating offer, and whenever the window is
// in the background or another window has the focus. A player reading the menu or with the
// game paused has stepped away as much as one at the desktop.
namespace desktop {

class ScreenSaver {
public:
    // Told every turn of the window's loop; SDL is asked only when the answer changes, and
    // --verbose says what SDL then reports.
    void update(bool levelInPlay, bool windowFocused);

private:
    int blocked_ = -1; // not yet told
};

} // namespace desktop
