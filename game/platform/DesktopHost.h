#pragma once
// The host side on a desktop: what the phone's activity did, done with the machine's own
// means. Connectivity is the machine's network state unless VELLORA_ONLINE=0/1 forces it;
// a short message shows in the window's title bar for a few seconds and in the log.
namespace game {

class DesktopHost {
public:
    static constexpr float kMessageSeconds = 3.0f;
    // Fills NativeHelper's method table once.
    static void ensureInstalled();
    // A non-loopback network interface is up and has an address.
    static bool machineIsOnline();
};

} // namespace game
