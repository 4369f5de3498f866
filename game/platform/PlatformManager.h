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

    // The game's pages outside it, as the build names them (VELLORA_HOMEPAGE, where the rate
    // buttons and the rating offer lead; VELLORA_FACEBOOK_PAGE, VELLORA_TWITTER_PAGE). A page
    // the build names not is "": the buttons that would open it are not shown, and nothing
    // opens an address nobody set.
    struct Pages {
        std::string homepage, facebook, twitter;
    };
    static const Pages& pages();
    // Tests stand in pages of their own; the build's come back with builtInPages().
    static void setPages(const Pages& pages);
    static Pages builtInPages();
    static std::string storePageURL() { return pages().homepage; }
    static std::string facebookPageURL() { return pages().facebook; }
    static std::string twitterPageURL() { return pages().twitter; }
    // Opens the homepage; nothing when the build names none.
    static void openStorePage();
};

} // namespace game
