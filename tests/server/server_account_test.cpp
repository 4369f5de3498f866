// The games client's board and account, as the settings and the leaderboards ask for them,
// against a real server on loopback: each request is begun in one frame and answered in a
// later one, and what the server says comes back as a state the screens can put in words.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <rapidjson/document.h>

#include "ServerProcess.h"
#include "host/GamesClient.h"

namespace {

namespace fs = std::filesystem;
using Outcome = services::OnlineAccount::Outcome;
using BoardState = services::OnlineBoard::State;
using server_test::call;
using server_test::readText;
using server_test::ServerProcess;

// HTTP to 127.0.0.1 through the tests' own plain client: the same bytes libcurl would send.
class LoopbackTransport : public host::HttpTransport {
public:
    // The URL is cut into port and path for the plain client. An exchange that gets no answer
    // comes back with status 0, so a dead server reaches the client as a result and not as an
    // exception.
    host::HttpResult request(const std::string& method, const std::string& url, const std::string& token,
                             const std::string& body) override {
        const std::string prefix = "http://127.0.0.1:";
        host::HttpResult out;
        if (url.rfind(prefix, 0) != 0) return out;
        const size_t slash = url.find('/', prefix.size());
        const int port = std::stoi(url.substr(prefix.size(), slash - prefix.size()));
        const auto reply = call(static_cast<uint16_t>(port), method, url.substr(slash), token, body);
        out.status = reply.status;
        out.body = reply.body;
        return out;
    }
};

// Each test gets an empty folder and plays several devices in one process. Nothing here runs a
// client in the background: a request moves on as the test pumps frames.
class ClientAccount : public ::testing::Test {
protected:
    void SetUp() override {
        host::setExchangeFactory(nullptr);
        // The factory is set for the whole process, so TearDown has to take it back.
        host::setTransportFactory([] { return std::make_unique<LoopbackTransport>(); });
        // The process id and the test's name keep tests that run side by side out of each other's
        // folders.
        dir_ = fs::temp_directory_path() /
               ("vellora-account-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        host::setTransportFactory(nullptr);
        // The clients and the server are locals of the test body, so they are gone before their
        // folder is.
        fs::remove_all(dir_);
    }
    // A device is a subfolder of its own, where its client keeps its sign-in. Two names are two
    // players to the server, while the same name again would find the first one's files.
    std::unique_ptr<host::GamesClient> device(const std::string& url, const std::string& name) {
        fs::create_directories(dir_ / name);
        return std::make_unique<host::GamesClient>(url, (dir_ / name).string(), true);
    }
    // Frames until the condition holds (false after 30 s of them).
    template <class F>
    static bool frames(host::GamesClient& c, F done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before the first pump, so one that already holds costs no frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            c.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Call this right after a request, while the outcome is still Working; otherwise an older
    // outcome is returned at once. A timeout needs no check of its own: it returns Working, which
    // no caller expects.
    static Outcome answer(host::GamesClient& c) {
        frames(c, [&] { return c.account().outcome != Outcome::Working; });
        return c.account().outcome;
    }
    fs::path dir_;
};

TEST_F(ClientAccount, NamesTheBoardALinkedDeviceAndDeletionAsTheServerAnswersThem) {
    ServerProcess server({"--db", (dir_ / "server.db").string()});
    ASSERT_TRUE(server.ok());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    auto first = device(url, "first"), second = device(url, "second");

    // The first device wins the first level; both sign in.
    first->queueWin({0, 1280, 720, 1, readText(VELLORA_SOURCE_DIR "/tests/replays/000.txt")});
    // An empty queue alone would not show that the win counted, so the server's count must have
    // come back as well.
    ASSERT_TRUE(frames(*first, [&] { return first->pending() == 0 && first->remoteCompleted() == 1; }));
    ASSERT_TRUE(frames(*second, [&] { return second->remoteCompleted() == 0; }));

    struct NameCase {
        host::GamesClient* who;
        std::string name;
        Outcome outcome;
        std::string kept; // the name the account has after it
    };
    // The order matters. The first name is kept trimmed, and the second case then collides with it
    // although only the letter case differs. The refused names, one with a right-to-left override
    // and one of 25 letters, leave the account nameless, and "Grace" shows that a refusal does not
    // block a later name.
    const NameCase names[] = {
        {first.get(), "  Ada Lovelace ", Outcome::NameSet, "Ada Lovelace"},
        {second.get(), "ADA LOVELACE", Outcome::NameTaken, ""},
        {second.get(), "bad\u202Ename", Outcome::NameRefused, ""},
        {second.get(), std::string(25, 'x'), Outcome::NameRefused, ""},
        {second.get(), "Grace", Outcome::NameSet, "Grace"},
    };
    for (const NameCase& c : names) {
        c.who->setName(c.name);
        EXPECT_EQ(c.who->account().outcome, Outcome::Working) << "a request never waits for its answer";
        EXPECT_EQ(answer(*c.who), c.outcome) << c.name;
        EXPECT_EQ(c.who->account().name, c.kept) << c.name;
    }

    // The board: waiting first, then the top and this player's rank among all.
    second->refreshBoard();
    EXPECT_EQ(second->board().state, BoardState::Waiting);
    ASSERT_TRUE(frames(*second, [&] { return second->board().state != BoardState::Waiting; }));
    const services::OnlineBoard board = second->board();
    ASSERT_EQ(board.state, BoardState::Ready);
    ASSERT_EQ(board.top.size(), 2u);
    EXPECT_EQ(board.top[0].name, "Ada Lovelace");
    EXPECT_EQ(board.top[0].completed, 1);
    EXPECT_FALSE(board.top[0].me);
    // The first device has one win and the second none, so the second is at index 1, which is rank
    // 2 because ranks count from 1.
    EXPECT_TRUE(board.top[1].me);
    EXPECT_EQ(board.rank, 2);
    EXPECT_EQ(board.players, 2);

    // A code shown on the first device joins the second, typed in small letters.
    first->newLinkCode();
    ASSERT_EQ(answer(*first), Outcome::CodeShown);
    std::string code = first->account().linkCode;
    ASSERT_EQ(code.size(), 9u) << code;
    // The cast keeps tolower defined where char is signed.
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct CodeCase {
        std::string code;
        Outcome outcome;
    };
    // Both unknown codes come before the real one, to show that a failed try does not stop a later
    // join.
    const CodeCase codes[] = {
        {"../me", Outcome::CodeUnknown},     // never reaches the address
        {"ZZZZ-ZZZZ", Outcome::CodeUnknown}, // the server knows no such code
        {code, Outcome::Joined},
        {code, Outcome::CodeUnknown}, // used once
    };
    for (const CodeCase& c : codes) {
        second->joinWithCode(c.code);
        EXPECT_EQ(answer(*second), c.outcome) << c.code;
    }
    // Joined can arrive before the account's details do, so the name is waited for.
    ASSERT_TRUE(frames(*second, [&] { return second->account().name == "Ada Lovelace"; }))
        << "the second device plays on the first one's account, name and all";
    // This device won nothing itself; the one win is the first device's.
    EXPECT_EQ(second->remoteCompleted(), 1);

    // Deleted from the second device: the account is gone from the server and from both.
    second->queueWin({1, 1280, 720, 1, "# a win still waiting\n"});
    second->deleteAccount();
    ASSERT_EQ(answer(*second), Outcome::Deleted);
    EXPECT_FALSE(second->account().signedIn);
    EXPECT_EQ(second->pending(), 0u) << "what waited for the account went with it";
    EXPECT_FALSE(fs::exists(dir_ / "second" / "server-account.json"));
    // The first device has not pumped since the deletion, so its file still holds the old token,
    // and the server must now refuse it.
    const std::string firstToken = [&] {
        rapidjson::Document d;
        d.Parse(readText(dir_ / "first" / "server-account.json").c_str());
        return std::string(d["token"].GetString());
    }();
    EXPECT_EQ(call(server.port(), "GET", "/v1/me", firstToken).status, 401);
    for (int frame = 0; frame < 50; ++frame) second->pump();
    EXPECT_FALSE(second->account().signedIn) << "no new account is made while nothing asks for one";
    first->refreshBoard();
    ASSERT_TRUE(frames(*first, [&] { return first->board().state == BoardState::Ready; }))
        << "the first device finds its account gone and starts a new one";
    // Only the new account counts: the shared one is deleted and the second device has made none.
    EXPECT_EQ(first->board().players, 1);
    EXPECT_NE(first->account().name, "Ada Lovelace");
}

TEST_F(ClientAccount, AServerThatDoesNotAnswerIsSaidOfEveryRequest) {
    // A port nothing listens on: a server stopped at once.
    uint16_t port = 0;
    {
        // The port was free for this server a moment ago, and the destructor waits for the process
        // to end, so connecting is refused at once instead of timing out.
        ServerProcess gone({"--db", (dir_ / "server.db").string()});
        ASSERT_TRUE(gone.ok());
        port = gone.port();
    }
    auto c = device("http://127.0.0.1:" + std::to_string(port), "alone");
    c->refreshBoard();
    ASSERT_TRUE(frames(*c, [&] { return c->board().state != BoardState::Waiting; }));
    EXPECT_EQ(c->board().state, BoardState::Offline);
    c->setName("Ada");
    EXPECT_EQ(answer(*c), Outcome::Offline);
    c->newLinkCode();
    EXPECT_EQ(answer(*c), Outcome::Offline);
    c->deleteAccount();
    EXPECT_EQ(answer(*c), Outcome::Deleted) << "a device that never signed in has nothing on a server";
}

TEST(ServerOrigins, APageOnANamedOriginMayCallAndNoOther) {
    const fs::path db = fs::temp_directory_path() / ("vellora-origins-" + std::to_string(getpid()) + ".db");
    ServerProcess server({"--db", db.string(), "--allow-origin", "http://127.0.0.1:8080", "--cors-origin",
                          "https://play.example.org"});
    ASSERT_TRUE(server.ok());
    struct Case {
        const char* origin;
        const char* method;
        const char* path;
        bool allowed;
    };
    // Another port makes another origin, hence the 8081 case. The empty origin stands for a caller
    // that sends no Origin header.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "OPTIONS", "/v1/wins", true},
        {"https://play.example.org", "OPTIONS", "/v1/me/name", true},
        {"https://play.example.org", "GET", "/v1/health", true},
        {"https://evil.example.org", "OPTIONS", "/v1/wins", false},
        {"http://127.0.0.1:8081", "GET", "/v1/health", false},
        {"", "GET", "/v1/health", false},
    };
    for (const Case& c : cases) {
        std::string headers = c.origin[0] ? std::string("Origin: ") + c.origin + "\r\n" : "";
        if (std::string(c.method) == "OPTIONS")
            headers += "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: authorization, content-type\r\n";
        auto reply = call(server.port(), c.method, c.path, "", "", headers);
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " from " + c.origin);
        // The status is the same for allowed and other origins. The difference is only in the
        // allow header, without which a browser keeps the answer from the page.
        EXPECT_EQ(reply.status, std::string(c.method) == "OPTIONS" ? 204 : 200);
        const auto allow = reply.headers.find("access-control-allow-origin");
        if (!c.allowed) {
            EXPECT_EQ(allow, reply.headers.end());
            continue;
        }
        ASSERT_NE(allow, reply.headers.end());
        EXPECT_EQ(allow->second, c.origin);
        if (std::string(c.method) == "OPTIONS") {
            // Indexing a missing header adds an empty one, so the check fails instead of throwing.
            EXPECT_NE(reply.headers["access-control-allow-headers"].find("Authorization"), std::string::npos);
            EXPECT_NE(reply.headers["access-control-allow-methods"].find("PUT"), std::string::npos);
            EXPECT_NE(reply.headers["access-control-allow-methods"].find("DELETE"), std::string::npos);
        }
    }
    // The server must have ended before its database files are removed. The destructor's own stop
    // then does nothing. The two side files may not exist, which remove accepts.
    server.stop(SIGTERM);
    fs::remove(db);
    fs::remove(db.string() + "-wal");
    fs::remove(db.string() + "-shm");
}

} // namespace
