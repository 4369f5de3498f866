#pragma once
// F11: fullscreen on and off, back to the same window. A desktop's window manager makes a
// window fullscreen when asked; a bare X server has none, and there the window itself is
// made borderless and as large as its display, then given back its place and size.
struct SDL_Window;

namespace desktop {

class Fullscreen {
public:
    explicit Fullscreen(SDL_Window* window);
    void set(bool on);
    void toggle() { set(!on_); }
    bool isOn() const { return on_; }
    // The window's size in points when it is not fullscreen (now, or before it went).
    void windowedSize(int& w, int& h) const;

private:
    SDL_Window* window_;
    bool on_ = false;
    bool managed_; // a window manager answers fullscreen requests
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0; // the window before it went fullscreen
};

} // namespace desktop
