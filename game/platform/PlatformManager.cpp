/*
 * Passes the game's requests to the host and holds the addresses of its outside pages.
 * Connectivity and messages go through NativeHelper's method table, notification calls are only
 * noted in the CallLog, and screen recording and the open_ calls do nothing. The pages live in one
 * shared object, filled from the build's macros at first use and replaced by setPages.
 */
#include "game/platform/PlatformManager.h"

#include <cstdlib>

#include "engine/core/CallLog.h"
#include "engine/core/Platform.h"
#include "game/platform/DesktopHost.h"
#include "game/platform/NativeHelper.h"

namespace game {

#ifndef VELLORA_HOMEPAGE
#define VELLORA_HOMEPAGE ""
#endif
#ifndef VELLORA_FACEBOOK_PAGE
#define VELLORA_FACEBOOK_PAGE ""
#endif
#ifndef VELLORA_TWITTER_PAGE
#define VELLORA_TWITTER_PAGE ""
#endif

namespace {
PlatformManager::Pages& currentPages() {
    static PlatformManager::Pages pages = PlatformManager::builtInPages();
    return pages;
}
} // namespace

bool PlatformManager::isInternetConnection() {
    // The table has to be filled first: a method missing from it reads as false, which would
    // report an online machine as offline.
    DesktopHost::ensureInstalled();
    return NativeHelper::getBoolFromFunc("checkForInternetConnection");
}

void PlatformManager::showMessage(const std::string& text) {
    DesktopHost::ensureInstalled();
    NativeHelper::callFuncStr("showMessage", text);
}

// Local notifications do nothing on this host, as on the phone's; the calls are noted.
void PlatformManager::push_set(int id, int delaySeconds, const std::string& text) {
    engine::CallLog::instance().record("host", "push_set", {id, delaySeconds, text});
}

void PlatformManager::push_cancelAll() { engine::CallLog::instance().record("host", "push_cancelAll"); }

void PlatformManager::recordScreen(bool) {}
// The callback is dropped and will not be called.
void PlatformManager::setRecordingCallback(std::function<void(bool)>) {}
bool PlatformManager::isRecordScreenAvailable() { return false; }
void PlatformManager::open_facebook() {}
void PlatformManager::open_twitter() {}

PlatformManager::Pages PlatformManager::builtInPages() {
    return {VELLORA_HOMEPAGE, VELLORA_FACEBOOK_PAGE, VELLORA_TWITTER_PAGE};
}

// Refers to the one stored object, so a later setPages changes what a holder of this reference
// sees.
const PlatformManager::Pages& PlatformManager::pages() { return currentPages(); }

void PlatformManager::setPages(const Pages& pages) { currentPages() = pages; }

void PlatformManager::openStorePage() {
    if (!storePageURL().empty()) engine::openURL(storePageURL());
}

} // namespace game
