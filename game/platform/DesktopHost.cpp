/*
 * Supplies the desktop versions of two host methods, a connectivity test and a short message in
 * the window title, and puts them in NativeHelper's table. ensureInstalled() has to run before
 * either is called by name. The message and its restore timer share titleState.
 */
#include "game/platform/DesktopHost.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Platform.h"
#include "game/platform/NativeHelper.h"

namespace game {

namespace {

// Target of the title's restore timer.
struct TitleState {
    bool showing = false;
    std::string original;
} titleState;

// Only the exact values "0" and "1" force an answer; anything else falls through to the interface
// scan.
bool online() {
    if (const char* forced = std::getenv("VELLORA_ONLINE")) {
        if (std::string(forced) == "0") return false;
        if (std::string(forced) == "1") return true;
    }
    return DesktopHost::machineIsOnline();
}

void showMessage(const std::vector<std::string>& args) {
    const std::string text = args.empty() ? std::string() : args[0];
    engine::logInfo("message: " + text);
    std::string title;
    if (!engine::getWindowTitle(title)) return; // headless: the log is all
    // The title is saved only when no message is showing, or an earlier message would be taken for
    // the original. With the title "Game", message A followed by B gives "Game — B", and the timer
    // restores "Game".
    if (!titleState.showing) titleState.original = title;
    titleState.showing = true;
    engine::setWindowTitle(titleState.original + " \xE2\x80\x94 " + text);
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    // A newer message keeps the title for its own few seconds.
    scheduler->unschedule("hostMessage", &titleState);
    scheduler->schedule(
        [](float) {
            engine::setWindowTitle(titleState.original);
            titleState.showing = false;
        },
        &titleState, 0.0f, 0, DesktopHost::kMessageSeconds, false, "hostMessage");
}

} // namespace

bool DesktopHost::machineIsOnline() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
        // getifaddrs() may list an interface with a null address, so that is tested before the
        // family is read.
        if (!it->ifa_addr || (it->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_RUNNING)) continue;
        const int family = it->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

// The flag outlives the table's contents: entries removed by clearHostMethods() are not put back
// by a later call.
void DesktopHost::ensureInstalled() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    NativeHelper::setHostBoolMethod("checkForInternetConnection", online);
    NativeHelper::setHostMethod("showMessage", showMessage);
}

} // namespace game
