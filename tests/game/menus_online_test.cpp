// The board and the account as the screens show them with a games server: a service that
// answers as the test says stands in for the server, so every state the player can meet
// (waiting, no answer, a board longer than the card, each answer to a request) is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/TextEntry.h"
#include "engine/scene/Scene.h"
#include "game/access/Narrator.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/menus/MainMenu.h"
#include "game/menus/AccountOptions.h"
#include "game/menus/LeaderboardsPanel.h"
#include "game/menus/Settings.h"
#include "menus_fixture.h"
#include "services/GamesService.h"

namespace {

using Outcome = services::OnlineAccount::Outcome;
using State = services::OnlineBoard::State;

// What the screens asked for, and what they are to be answered.
struct Server {
    services::OnlineBoard board;
    services::OnlineAccount account;
    // Counted by refreshBoard, which changes nothing else: an answer arrives when the test itself
    // writes to board or account.
    int boardRequests = 0;
    std::vector<std::string> asked;
};

// Keeps a reference, not a copy, so a change the test makes is seen at the next read. The Server
// must outlive the service, which is why the fixture removes the service in TearDown while its own
// member still exists.
class FakeServerService : public services::GamesService {
public:
    explicit FakeServerService(Server& s) : s_(s) {}
    void init() override {}
    void setListener(services::GamesServiceListener*) override {}
    void signIn() override {}
    bool isSignedIn() const override { return true; }
    void submitScore(const std::string&, long) override {}
    void setAchievementSteps(const std::string&, int) override {}
    void showAllLeaderboards() override {}
    long bestScore(const std::string&) const override { return 3; }
    // Gives the chapters' line of the board its 19%, 0% and 0%.
    int achievementSteps(const std::string& a) const override { return a == "Chapter1" ? 19 : 0; }
    // This answer is what separates it from the local service, with which the settings offer no
    // account.
    bool hasServer() const override { return true; }
    void refreshBoard() override { ++s_.boardRequests; }
    services::OnlineBoard board() const override { return s_.board; }
    services::OnlineAccount account() const override { return s_.account; }
    // Each request is written down as a word and its argument, so one list shows what was sent, in
    // what form and in which order.
    void setDisplayName(const std::string& name) override { s_.asked.push_back("name " + name); }
    void newLinkCode() override { s_.asked.push_back("new code"); }
    void joinWithLinkCode(const std::string& code) override { s_.asked.push_back("join " + code); }
    void deleteAccount() override { s_.asked.push_back("delete"); }

private:
    Server& s_;
};

class OnlineScreens : public menus_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // Installed before a scene or panel exists, so no screen is built against another service.
        services::GamesService::install(std::make_unique<FakeServerService>(server_));
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        frames(1);
    }
    void TearDown() override {
        // The text entry is shared by the whole process: a field left open by a failed test would
        // take the next test's typing. The service goes next, before the base class takes down the
        // rest.
        engine::TextEntry::get().close();
        services::GamesService::install(nullptr);
        MenuFixture::TearDown();
    }
    // Both ends are included. The score is 70 - rank, so rank 250 has -180, and rank 4 has an
    // empty name to show what the card writes in its place. With the default of -1 no row is
    // marked as the player's.
    static std::vector<services::BoardRow> rows(int from, int to, int me = -1) {
        std::vector<services::BoardRow> out;
        for (int rank = from; rank <= to; ++rank)
            out.push_back({rank, rank == 4 ? "" : "P" + std::to_string(rank), 70 - rank, rank == me});
        return out;
    }
    game::LeaderboardsPanel* openBoard() {
        auto panel = game::LeaderboardsPanel::create();
        scene_->addChild(panel);
        frames(1);
        // The raw pointer stays good after the local reference goes, because the scene now holds
        // the panel.
        return panel.get();
    }
    Server server_;
    engine::Ref<engine::Scene> scene_;
};

TEST_F(OnlineScreens, TheBoardSaysWhatTheServerAnsweredAsItArrives) {
    server_.board.state = State::Waiting;
    game::LeaderboardsPanel* panel = openBoard();
    EXPECT_EQ(server_.boardRequests, 1) << "opening the card asks for a fresh board";
    const std::string chapters = "Chapter 1   19%  ·  Chapter 2   0%  ·  Chapter 3   0%";
    struct Case {
        const char* what;
        services::OnlineBoard board;
        std::vector<std::string> lines;
    };
    // The board's values are its state, the top rows, the player's rank, the number of players and
    // the rows around the player. In the fourth case the card has room for eight rows: seven from
    // the top, then rank 250 taken from the last list.
    const Case cases[] = {
        {"waiting", {State::Waiting, {}, 0, 0, {}},
         {"Leaderboards", "Levels completed", "Waiting for the games server", chapters}},
        {"no answer", {State::Offline, {}, 0, 0, {}},
         {"Leaderboards", "Levels completed", "The games server does not answer", chapters}},
        {"the player among the first",
         {State::Ready, rows(1, 3, 2), 2, 3, rows(1, 3, 2)},
         {"Leaderboards", "Levels completed", "1.   P1   69", "2.   P2   68", "3.   P3   67", "rank 2 of 3", chapters}},
        {"the player far below: their row in the last place",
         {State::Ready, rows(1, 100), 250, 900, rows(245, 255, 250)},
         {"Leaderboards", "Levels completed", "1.   P1   69", "2.   P2   68", "3.   P3   67", "4.   a player   66",
          "5.   P5   65", "6.   P6   64", "7.   P7   63", "250.   P250   -180", "rank 250 of 900", chapters}},
        {"an old board while a new one is awaited",
         {State::Waiting, rows(1, 1, 1), 1, 1, rows(1, 1, 1)},
         {"Leaderboards", "Levels completed", "1.   P1   69", "rank 1 of 1", chapters}},
    };
    // One panel goes through the cases in turn, so each also checks that the lines of the one
    // before are gone. A frame is enough for a new answer to be drawn.
    for (const Case& c : cases) {
        server_.board = c.board;
        frames(1);
        EXPECT_EQ(panel->getLines(), c.lines) << c.what;
    }
}

TEST_F(OnlineScreens, TheRowsGoThroughTheWholeTopAndNoFurther) {
    server_.board = {State::Ready, rows(1, 20, 5), 5, 20, rows(1, 10, 5)};
    game::LeaderboardsPanel* panel = openBoard();
    auto firstLine = [&] { return panel->getLines()[2]; };
    panel->scroll(-3); // the down arrow, three times
    EXPECT_EQ(firstLine(), "4.   a player   66");
    panel->scroll(-100);
    // The request for 100 rows stops where the last row of the top is still on the card. First
    // rows count from 0, so 20 - kRows leaves no empty place at the bottom.
    EXPECT_EQ(panel->firstRow(), 20 - game::LeaderboardsPanel::kRows);
    EXPECT_EQ(panel->getLines()[2 + game::LeaderboardsPanel::kRows - 1], "5.   P5   65")
        << "the player's own row stays in sight";
    panel->scroll(100);
    EXPECT_EQ(firstLine(), "1.   P1   69");

    // A drag moves them; a tap closes the card.
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    bool closed = false;
    panel->setCloseCallback([&] { closed = true; });
    events->touchBegan(0, {640, 300}, 0, 0);
    // A row is 0.056 of the height, 40.32 on a 720 screen, so this is 100.8 upwards. The half row
    // is dropped and the first row becomes 2.
    events->touchMoved(0, {640, 300 + 2.5f * 0.056f * 720}, 0, 0); // up by two and a half rows
    events->touchEnded(0, {640, 400});
    EXPECT_EQ(panel->firstRow(), 2);
    EXPECT_FALSE(closed) << "a drag is no tap";
    tap({640, 300});
    EXPECT_TRUE(closed);
}

TEST_F(OnlineScreens, TheAccountIsNamedLinkedAndDeletedFromTheSettings) {
    auto settings = game::Settings::create();
    scene_->addChild(settings);
    frames(130); // faded in
    game::AccountOptions* account = settings->getAccountOptions();
    ASSERT_NE(account, nullptr);
    // Finds a control by its name, and gives null for a name that is not there. The cast is needed
    // because both returns of the lambda must have the same type.
    auto button = [&](const char* name) {
        for (const auto& [b, n] : account->buttons())
            if (n == std::string(name)) return b;
        return static_cast<game::QxButton*>(nullptr);
    };
    auto& entry = engine::TextEntry::get();
    EXPECT_EQ(account->textOf("name"), "name: —");
    EXPECT_FALSE(button("yes")->isVisible());

    // The name is typed and sent whole, its spaces at either end dropped.
    button("name")->press();
    ASSERT_TRUE(entry.isOpen());
    EXPECT_EQ(account->message(), "Type a name, then Return");
    entry.type("  Ada ");
    EXPECT_EQ(account->typing(), "  Ada _");
    entry.enter();
    // The spaces are still there while typing and are dropped on Return, so the field shows what
    // was typed and the server gets the bare name.
    EXPECT_EQ(server_.asked, (std::vector<std::string>{"name Ada"}));

    // Each answer is said as it comes.
    struct Answer {
        services::OnlineAccount account;
        std::string said;
    };
    // The account's values are a flag, the name, the link code and the outcome of the last
    // request. The message follows the outcome, and the code appears in it for CodeShown.
    const Answer answers[] = {
        {{true, "", "", Outcome::Working}, "Asking the games server"},
        {{true, "", "", Outcome::NameTaken}, "Another player has that name"},
        {{true, "", "", Outcome::NameRefused}, "That name cannot be used"},
        {{true, "Ada", "", Outcome::NameSet}, "The name is saved"},
        {{true, "Ada", "7KQ2-M9XD", Outcome::CodeShown}, "Code for another device: 7KQ2-M9XD (10 minutes)"},
        {{true, "Ada", "", Outcome::CodeUnknown}, "That code is unknown, used or expired"},
        {{true, "Ada", "", Outcome::Offline}, "The games server does not answer"},
        {{true, "Ada", "", Outcome::TooMany}, "Too many tries: wait a moment"},
    };
    for (const Answer& a : answers) {
        server_.account = a.account;
        frames(1);
        EXPECT_EQ(account->message(), a.said);
    }
    EXPECT_EQ(account->textOf("name"), "name: Ada");

    // A code typed in small letters reads in capitals; Escape sends nothing.
    button("enter code")->press();
    entry.type("7kq2");
    // The capitals are for the eye: the list at the end shows the code being sent in small
    // letters, as it was typed.
    EXPECT_EQ(account->typing(), "7KQ2_");
    entry.cancel();
    // The field must open empty again. If the cancelled text were kept, the request would read
    // "7kq2 7kq2-m9xd".
    button("enter code")->press();
    entry.type(" 7kq2-m9xd");
    entry.enter();
    button("show code")->press();

    // Deleting asks first: "no" keeps the account, "yes" deletes it.
    button("delete")->press();
    EXPECT_TRUE(account->isConfirming());
    EXPECT_EQ(account->message(), "Delete this account and all the server keeps of it?");
    button("no")->press();
    EXPECT_FALSE(button("yes")->isVisible());
    button("delete")->press();
    button("yes")->press();
    // The whole list is compared, so it also proves what was not sent: nothing for the cancelled
    // code, nothing for "no", and a single delete.
    EXPECT_EQ(server_.asked, (std::vector<std::string>{"name Ada", "join 7kq2-m9xd", "new code", "delete"}));

    // A field left open goes with the panel.
    button("name")->press();
    settings->onCloseButtonPress(nullptr);
    // No frame has run since the close request, so the field is shut in that very call and not
    // when the panel has finished fading.
    EXPECT_FALSE(entry.isOpen());
}

TEST_F(OnlineScreens, SpeechSaysTheAccountsControlsAsTheyReadAndItsAnswers) {
    game::QxUserDefault::getInstance()->setIntegerForKey("completed", 2);
    // The menu is loaded by the game's own route here, replacing the fixture's bare scene, so it
    // is fetched through MainMenu::current().
    game::GameDirector::getInstance()->loadMenu();
    frames(120);
    game::MainMenu* menu = game::MainMenu::current();
    ASSERT_NE(menu, nullptr);
    menu->didSelectSettings();
    frames(130);
    // Given after the panel has opened, so the spoken name has to come from the control's present
    // text and not from what it said when it was made.
    server_.account = {true, "Ada", "", Outcome::None};
    frames(1);
    struct Case {
        const char* control;
        std::string said;
    };
    const Case cases[] = {{"name", "name: Ada"}, {"show code", "show a link code"}, {"enter code", "enter a link code"},
                          {"delete", "delete my account"}};
    for (const Case& c : cases) EXPECT_EQ(game::Narrator::spokenName(c.control), c.said) << c.control;
}

TEST_F(OnlineScreens, WithoutAServerTheSettingsHaveNoAccount) {
    // Takes the place of the fake from SetUp before the settings are created, since the panel
    // decides in create() whether it has an account part.
    services::GamesService::install(services::makeLocalGamesService(""));
    auto settings = game::Settings::create();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->getAccountOptions(), nullptr);
}

} // namespace
