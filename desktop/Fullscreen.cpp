/*
 * Switches a window between its normal place and the whole display. The constructor decides once,
 * in managed_, whether set() asks the window manager or resizes the window itself. set() saves the
 * geometry on the way in and restores it on the way out.
 */
#include "desktop/Fullscreen.h"

#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef VELLORA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace desktop {

namespace {
// Whether something will answer a request to make the window fullscreen. On X that is a
// window manager, which announces itself on the root window; other systems always have one.
bool hasWindowManager(SDL_Window* window) {
#ifdef VELLORA_HAVE_X11
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // True means look up without creating: None says that no client has ever named this atom, so
    // no window manager has announced itself.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &after, &data);
    const bool found = rc == Success && type == XA_WINDOW && count == 1;
    // Xlib allocates the property data, and the caller must free it even when the type or count is
    // wrong.
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}
} // namespace

Fullscreen::Fullscreen(SDL_Window* window) : window_(window), managed_(hasWindowManager(window)) {
    SDL_GetWindowSize(window_, &w_, &h_);
}

void Fullscreen::windowedSize(int& w, int& h) const {
    if (on_) {
        w = w_;
        h = h_;
    } else {
        SDL_GetWindowSize(window_, &w, &h);
    }
}

void Fullscreen::set(bool on) {
    // Also protects the saved geometry: a second set(true) would otherwise store the fullscreen
    // size as the windowed one.
    if (on == on_) return;
    if (on) {
        SDL_GetWindowPosition(window_, &x_, &y_);
        SDL_GetWindowSize(window_, &w_, &h_);
        if (managed_) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            // Starts from the present size at the origin, which is what remains if the display's
            // bounds cannot be read.
            SDL_Rect display{0, 0, w_, h_};
            SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        }
    } else {
        if (managed_)
            SDL_SetWindowFullscreen(window_, 0);
        else
            SDL_SetWindowBordered(window_, SDL_TRUE);
        // Some window managers forget the window's place: it is given back explicitly.
        SDL_SetWindowSize(window_, w_, h_);
        SDL_SetWindowPosition(window_, x_, y_);
    }
    on_ = on;
}

} // namespace desktop
