/*
 * Forwards the game's requests to the desktop host through NativeHelper, to the call log, or to
 * the system's URL opener. The two calls that need host methods install them first, so callers
 * have no setup to do. Screen recording and the two open_ calls have no effect here.
 */
#include "game/platform/PlatformManager.h"

#include <cstdlib>

#include "engine/core/CallLog.h"
#include "engine/core/Platform.h"
#include "game/platform/DesktopHost.h"
#include "game/platform/NativeHelper.h"

namespace game {

namespace {
// A variable that is set but empty counts as unset, so the fallback address is used.
std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}
} // namespace

bool PlatformManager::isInternetConnection() {
    // Without the installation the lookup would find no method and report the machine as offline.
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
void PlatformManager::setRecordingCallback(std::function<void(bool)>) {}
// Answers false to match the recording calls above, which ignore their arguments; a stored
// callback is never called.
bool PlatformManager::isRecordScreenAvailable() { return false; }
void PlatformManager::open_facebook() {}
void PlatformManager::open_twitter() {}

std::string PlatformManager::storePageURL() {
    return setting("VELLORA_STORE_URL", "https://play.google.com/store/apps/details?id=com.vellora.game");
}

std::string PlatformManager::facebookPageURL() {
    return setting("VELLORA_FACEBOOK_URL", "https://www.facebook.com/vellora.game");
}

std::string PlatformManager::twitterPageURL() {
    return setting("VELLORA_TWITTER_URL", "https://twitter.com/vellora_game");
}

// Reads the address at each call, so the environment setting applies here as well.
void PlatformManager::openStorePage() { engine::openURL(storePageURL()); }

} // namespace game
