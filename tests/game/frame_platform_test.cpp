// The host bridge on the desktop: calls by name, the answer slots, connectivity and the
// pages of the game.
#include "tests/game/frame_fixture.h"

#include <cstdlib>

#include "game/frame/GameDirector.h"
#include "game/platform/DesktopHost.h"
#include "game/platform/NativeHelper.h"
#include "game/platform/PlatformManager.h"

using game::NativeHelper;
using game::PlatformManager;

namespace {

// Calls the host bridge by name and reads back what it recorded in the call log, then plays the
// host's part by calling the answer functions directly. The callbacks, the VELLORA_ONLINE variable
// and the page addresses belong to the whole process and not to a test. The variable and the share
// callback are therefore put back in TearDown, and the pages at the end of the test that changes
// them.
class FramePlatform : public frame_test::FrameFixture {
protected:
    void TearDown() override {
        ::unsetenv("VELLORA_ONLINE");
        // The stored share callback refers to a local variable of its test, which is gone by now,
        // so a later answer must not reach it.
        NativeHelper::setShareCallback(nullptr);
        FrameFixture::TearDown();
    }
    static std::vector<std::string> hostCalls() {
        std::vector<std::string> out;
        for (const auto& r : calls("host")) {
            std::string line = r.call;
            // Joins only the text of the arguments. The notification test needs a number and so
            // looks at the records themselves.
            for (const auto& a : r.args) line += " " + a.text;
            out.push_back(line);
        }
        return out;
    }
};

} // namespace

TEST_F(FramePlatform, MissingHostMethodsDoNothing) {
    NativeHelper::callFunc("noSuchMethod");
    NativeHelper::callFuncStr("noSuchMethod", "a", "b", "c");
    EXPECT_FALSE(NativeHelper::getBoolFromFunc("noSuchBool"));
    // A call is recorded even when the host has no such method. The outer parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(hostCalls(), (std::vector<std::string>{"noSuchMethod", "noSuchMethod a b c", "noSuchBool"}));
}

TEST_F(FramePlatform, AnswersGoToTheLastStoredCallbackOfTheirKind) {
    std::vector<std::string> heard;
    NativeHelper::nativeReturnName("ignored"); // no callback yet
    NativeHelper::callFuncWithCallback("askName", [&](const std::string& t) { heard.push_back("first " + t); });
    // There is one slot for this kind of answer, so the second request replaces the first callback
    // and the single answer "x" is heard once, as "second x".
    NativeHelper::callFuncWithCallback("askName", [&](const std::string& t) { heard.push_back("second " + t); });
    NativeHelper::nativeReturnName("x");
    NativeHelper::callFuncStrWithCallback2("askTwo", "a", "b",
                                           [&](const std::string& a, const std::string& b) { heard.push_back(a + b); });
    // Answers of two texts have a slot of their own, untouched by the one-text requests above.
    NativeHelper::nativeReturnName2("y", "z");
    int shared = 0;
    NativeHelper::callFuncShareCallback("share", [&] { ++shared; });
    NativeHelper::onShareDidFinish();
    NativeHelper::setShareCallback(nullptr);
    // With the callback cleared the answer is dropped, so the count stays at 1.
    NativeHelper::onShareDidFinish();
    EXPECT_EQ(heard, (std::vector<std::string>{"second x", "yz"}));
    EXPECT_EQ(shared, 1);
}

TEST_F(FramePlatform, ConnectivityCanBeForced) {
    ::setenv("VELLORA_ONLINE", "0", 1);
    EXPECT_FALSE(PlatformManager::isInternetConnection());
    ::setenv("VELLORA_ONLINE", "1", 1);
    EXPECT_TRUE(PlatformManager::isInternetConnection());
    ::setenv("VELLORA_ONLINE", "maybe", 1); // not a setting: the machine decides
    // Both sides ask the machine, so the test holds with or without a network.
    EXPECT_EQ(PlatformManager::isInternetConnection(), game::DesktopHost::machineIsOnline());
    // Each of the three questions is recorded, the forced ones too; asking the machine directly
    // adds no fourth.
    EXPECT_EQ(hostCalls(), std::vector<std::string>(3, "checkForInternetConnection"));
}

TEST_F(FramePlatform, MessagesAndNotificationsAreNotedWithoutAWindow) {
    PlatformManager::showMessage("No internet connection");
    PlatformManager::push_cancelAll();
    PlatformManager::push_set(0, 86400, "Continue your journey...");
    EXPECT_FALSE(PlatformManager::isRecordScreenAvailable());
    const auto records = calls("host");
    // Four calls were made but only three leave a record: asking about screen recording is not
    // noted.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].call, "showMessage");
    EXPECT_EQ(records[0].args.at(0).text, "No internet connection");
    EXPECT_EQ(records[2].call, "push_set");
    EXPECT_EQ(records[2].args.at(1).number, 86400);
}

// The rate buttons opened a Google Play page, and Facebook and Twitter default addresses of
// pages that did not exist. Every page is the build's, and one it does not name opens nothing.
TEST_F(FramePlatform, ThePagesAreTheBuildsAndOneNotNamedOpensNothing) {
    const PlatformManager::Pages kept = PlatformManager::pages();
    // The values depend on the build, so only their form is checked: empty, or a web address.
    for (const std::string& page : {PlatformManager::builtInPages().homepage, PlatformManager::builtInPages().facebook,
                                    PlatformManager::builtInPages().twitter})
        EXPECT_TRUE(page.empty() || page.rfind("https://", 0) == 0 || page.rfind("http://", 0) == 0) << page;
    struct Case {
        const char* homepage;
        std::vector<std::string> opened;
    };
    for (const Case& c : {Case{"https://example.org/vellora", {"https://example.org/vellora"}}, Case{"", {}}}) {
        SCOPED_TRACE(c.homepage);
        // The log still holds the previous case's page, which would be counted again here.
        engine::CallLog::instance().clear();
        PlatformManager::setPages({c.homepage, "", ""});
        game::GameDirector::getInstance()->onRateButtonPress();
        std::vector<std::string> opened;
        for (const auto& r : calls("url")) opened.push_back(r.args.at(0).text);
        EXPECT_EQ(opened, c.opened);
    }
    // The checks above are all EXPECT, which do not leave the test on a failure, so this line is
    // still reached.
    PlatformManager::setPages(kept);
}
