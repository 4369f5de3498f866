#pragma once
// The host facade the game calls: connectivity, short messages, local notifications,
// screen recording and the pages of the game outside it.
#include <functional>
#include <string>

namespace game {

class PlatformManager {
public:
    static bool isInternetConnection();
    static void showMessage(const std::string& text);
    static void push_set(int id, int delaySeconds, const std::string& text);
    static void push_cancelAll();
    static void recordScreen(bool on);
    static void setRecordingCallback(std::function<void(bool)> cb);
    static bool isRecordScreenAvailable();
    static void open_facebook();
    static void open_twitter();

    // Addresses of the game's pages, from the settings VELLORA_STORE_URL,
    // VELLORA_FACEBOOK_URL and VELLORA_TWITTER_URL, else the game's own.
    static std::string storePageURL();
    static std::string facebookPageURL();
    static std::string twitterPageURL();
    static void openStorePage();
};

} // namespace game
