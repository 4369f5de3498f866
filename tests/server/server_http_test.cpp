// The program itself over loopback HTTP: a player's whole story, forged tokens, hostile
// requests, slow clients, rate limits, a kill in the middle of a burst of wins, and a database
// that goes away and comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "PgCluster.h"
#include "ServerProcess.h"

namespace {

namespace fs = std::filesystem;
using server_test::call;
using server_test::readText;
using server_test::winBody;
using server_test::HttpReply;
using server_test::ServerProcess;


// Returns a committed script by its file name, so "000.txt" is the solution of level 0. The tests
// below send these as the script of a win.
std::string replay(const std::string& name) { return readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / name); }


// A member of a reply's JSON body, as text ("" when absent).
std::string field(const HttpReply& r, const char* name) {
    rapidjson::Document d;
    d.Parse(r.body.c_str());
    // A body that fails to parse leaves the document null, so it gives "" just like an absent
    // member. Callers that compare with a value therefore fail cleanly instead of crashing.
    if (!d.IsObject() || !d.HasMember(name)) return "";
    const auto& v = d[name];
    if (v.IsString()) return v.GetString();
    // Integers come back as decimal text, which is why counts are compared as strings:
    // {"completed":2} gives "2".
    if (v.IsInt64()) return std::to_string(v.GetInt64());
    if (v.IsNull()) return "null";
    // A member that is present but is something else, such as an array or a bool, must not look
    // absent.
    return "?";
}

// Gives each test a folder of its own. A ServerProcess is a local of the test body, so it is
// destroyed before TearDown removes the folder holding its database.
class ServerHttp : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep test processes running side by side out
        // of each other's databases.
        dir_ = fs::temp_directory_path() /
               ("vellora-http-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, and a database left under the same name would bring
        // old accounts and used-up limits into this run.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The same path for the whole test, so a second server started with it shares, or finds again,
    // what the first one stored.
    std::string db() const { return (dir_ / "server.db").string(); }
    // Makes a new account and returns its token. Accounts from one address are limited to a burst
    // of ten, so a test that needs more than that would see 429 here. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    std::string newToken(uint16_t port) {
        const HttpReply r = call(port, "POST", "/v1/accounts");
        EXPECT_EQ(r.status, 201) << r.body;
        return field(r, "token");
    }
    fs::path dir_;
};

// One long story in which later numbers rest on earlier steps: the leaderboard's players, ranks
// and completed counts hold only if the accounts are made, deleted and joined in this order.
TEST_F(ServerHttp, APlayerSignsInPlaysNamesJoinsASecondDeviceAndLeaves) {
    ServerProcess s({"--db", db()});
    ASSERT_TRUE(s.ok());
    const uint16_t p = s.port();
    EXPECT_EQ(call(p, "GET", "/v1/health").status, 200);

    const std::string token = newToken(p);
    // The forged-token test builds a token of this same length from 42 characters and a "%", so
    // the two have to change together.
    ASSERT_EQ(token.size(), 43u);
    EXPECT_EQ(call(p, "PUT", "/v1/me/name", token, R"({"name": "Ana"})").status, 200);
    const std::string other = newToken(p);
    // Names that differ only in case are the same name, so the second player gets a conflict.
    EXPECT_EQ(call(p, "PUT", "/v1/me/name", other, R"({"name": "ANA"})").status, 409);
    // The doubled backslash sends a JSON escape, which the server decodes to U+202E, the
    // right-to-left override. The JSON is valid, so the answer is 422 and not 400.
    EXPECT_EQ(call(p, "PUT", "/v1/me/name", other, "{\"name\": \"a\\u202eb\"}").status, 422);
    // One name in two spellings: composed by one player, typed letter and accent apart by another.
    const std::string third = newToken(p);
    EXPECT_EQ(call(p, "PUT", "/v1/me/name", third, "{\"name\": \"Zo\\u00eb\"}").status, 200);
    EXPECT_EQ(call(p, "PUT", "/v1/me/name", other, "{\"name\": \"ZOE\\u0308\"}").status, 409);
    // With this account gone two players are left, which the count of "players" below depends on.
    EXPECT_EQ(call(p, "DELETE", "/v1/me", third).status, 204);

    // A committed solution is a win as it stands; a level's win is kept once.
    HttpReply won = call(p, "POST", "/v1/wins", token, winBody(0, replay("000.txt")));
    EXPECT_EQ(won.status, 200) << won.body;
    EXPECT_EQ(field(won, "completed"), "1");
    won = call(p, "POST", "/v1/wins", token, winBody(1, replay("001.txt")));
    EXPECT_EQ(field(won, "completed"), "2");
    // Level 1's solution claimed for level 2. The refusal must leave the count at 2, as the
    // leaderboard row below confirms.
    const HttpReply lost = call(p, "POST", "/v1/wins", token, winBody(2, replay("001.txt")));
    EXPECT_EQ(lost.status, 422) << lost.body;
    EXPECT_FALSE(field(lost, "error").empty());

    const HttpReply top = call(p, "GET", "/v1/leaderboards/levels-completed", token);
    EXPECT_EQ(top.status, 200);
    // Matches a whole row as text, so the order of its members matters as well as their values.
    EXPECT_NE(top.body.find(R"({"rank":1,"name":"Ana","completed":2,"me":true})"), std::string::npos) << top.body;
    EXPECT_EQ(top.body.find(token), std::string::npos);
    // The other player has no wins yet and so stands second of two, behind Ana's two levels.
    const HttpReply around = call(p, "GET", "/v1/leaderboards/levels-completed?around=me", other);
    EXPECT_EQ(field(around, "rank"), "2");
    EXPECT_EQ(field(around, "players"), "2");

    // The second device joins with the code the first one shows.
    const HttpReply code = call(p, "POST", "/v1/link-codes", token);
    ASSERT_EQ(code.status, 201) << code.body;
    // Joining is done with the joining device's own token, and the reply carries a new token that
    // belongs to the first device's account.
    const HttpReply joined = call(p, "POST", "/v1/link-codes/" + field(code, "code"), other);
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(field(joined, "completed"), "2");
    const std::string second = field(joined, "token");
    EXPECT_EQ(field(call(p, "GET", "/v1/me", second), "name"), "Ana");
    EXPECT_EQ(call(p, "POST", "/v1/link-codes/" + field(code, "code")).status, 404) << "used already";

    // Deleting through the second device's token ends the account for the first device too. The
    // token that device had before joining is also refused afterwards.
    EXPECT_EQ(call(p, "DELETE", "/v1/me", second).status, 204);
    for (const std::string& t : {token, second, other}) EXPECT_EQ(call(p, "GET", "/v1/me", t).status, 401);
    // newToken runs before the request it is an argument of, so the one player counted is the
    // account just made. Neither the deleted account nor the one that joined it is left on the
    // board.
    EXPECT_EQ(field(call(p, "GET", "/v1/leaderboards/levels-completed", newToken(p)), "players"), "1");
}

// The server runs with --trust-proxy so that the X-Forwarded headers in the cases count. Requests
// without them are still answered as direct ones.
TEST_F(ServerHttp, ForgedMissingAndMisplacedTokensAreRefused) {
    ServerProcess s({"--db", db(), "--trust-proxy"});
    ASSERT_TRUE(s.ok());
    const uint16_t p = s.port();
    const std::string token = newToken(p);
    std::string forged = token;
    // Changes the first character only, to B if it was A and to A otherwise, so the result keeps
    // the length and always differs from the real token.
    forged[0] = forged[0] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string header;
        int status;
    };
    // A token that is wrong or missing gives 401, while a right one that came over plain HTTP
    // gives 403. The "%" case replaces the last of 43 characters, so its length is right and only
    // the character is not allowed.
    const Case cases[] = {
        {"no token", "", 401},
        {"another token of the right shape", "Authorization: Bearer " + forged + "\r\n", 401},
        {"a short token", "Authorization: Bearer abc\r\n", 401},
        {"a token with a newline's escape", "Authorization: Bearer " + token.substr(0, 42) + "%\r\n", 401},
        {"another scheme", "Authorization: Basic " + token + "\r\n", 401},
        {"the token sent over plain HTTP through the proxy",
         "Authorization: Bearer " + token + "\r\nX-Forwarded-For: 203.0.113.7\r\nX-Forwarded-Proto: http\r\n", 403},
        {"the token sent over HTTPS through the proxy",
         "Authorization: Bearer " + token + "\r\nX-Forwarded-For: 203.0.113.7\r\nX-Forwarded-Proto: https\r\n", 200},
        {"the token itself", "Authorization: Bearer " + token + "\r\n", 200},
    };
    for (const Case& c : cases) {
        // The token argument stays empty because each case supplies its whole Authorization line,
        // or none.
        const HttpReply r = call(p, "GET", "/v1/me", "", "", c.header);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.status == 401) {
            // The count comes first because at() throws when the header is absent. Then the
            // comparison fails with the case's name instead.
            EXPECT_EQ(r.headers.count("www-authenticate") ? r.headers.at("www-authenticate") : "", "Bearer") << c.what;
        }
    }
    // Here X-Forwarded-For comes without X-Forwarded-Proto, and a proxy that does not say HTTPS is
    // treated as plain HTTP.
    EXPECT_EQ(call(p, "POST", "/v1/accounts", "", "", "X-Forwarded-For: 203.0.113.7\r\n").status, 403)
        << "no token is handed out over plain HTTP";
}

TEST_F(ServerHttp, HostileRequestsAreRefusedAndTheServerGoesOnAnswering) {
    ServerProcess s({"--db", db()});
    ASSERT_TRUE(s.ok());
    const uint16_t p = s.port();
    const std::string token = newToken(p);
    const std::string auth = "Authorization: Bearer " + token + "\r\n";
    std::string chunked = "POST /v1/wins HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth +
                          "Transfer-Encoding: chunked\r\n\r\n";
    // Sixteen chunks of 0x10000 bytes make 1,048,576 bytes. No total is stated in advance, so the
    // server has to count while it reads.
    for (int i = 0; i < 16; ++i) chunked += "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
    chunked += "0\r\n\r\n";
    std::string manyHeaders = "GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    for (int i = 0; i < 200000; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    manyHeaders += "\r\n";
    const std::string gzipped = "POST /v1/wins HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth +
                                "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x00";
    struct Case {
        const char* what;
        std::string raw;
        int status;
        bool mayClose; // the connection closed without an answer is right too
    };
    // The first case announces a mebibyte and sends none of it, so its 413 has to come from the
    // header alone.
    const Case cases[] = {
        {"a body said to be over the limit",
         "POST /v1/wins HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "Content-Length: 1048576\r\n\r\n", 413, false},
        {"a chunked body of a mebibyte", chunked, 413, false},
        {"a gzip body", gzipped, 415, false},
        {"200,000 header fields", manyHeaders, 431, true},
        {"a header line longer than the memory of a connection",
         "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(100000, 'a') + "\r\n\r\n", 431, true},
    };
    for (const Case& c : cases) {
        const HttpReply r = server_test::rawExchange(p, c.raw);
        // Status 0 stands for a connection that ended without an answer, and passes only where the
        // case allows it.
        EXPECT_TRUE(r.status == c.status || (c.mayClose && r.status == 0)) << c.what << ": " << r.status;
        EXPECT_EQ(r.body.find("what()"), std::string::npos);
    }
    struct Body {
        const char* what;
        std::string method, path, body;
        int status;
    };
    // 400 is for a body that is not what the call takes, such as bad JSON, a repeated or unknown
    // member, or a wrong type. 422 is for a well-formed claim that cannot hold, such as a script
    // that does not parse or level 99.
    const Body bodies[] = {
        {"not JSON", "POST", "/v1/wins", "level=1", 400},
        {"a name twice", "POST", "/v1/wins", R"({"level": 0, "level": 1, "size": "1280x720", "script": ""})", 400},
        {"something after the object", "POST", "/v1/wins", winBody(0, "1 down 1 1\n") + "{}", 400},
        {"a field the call does not know", "POST", "/v1/wins", R"({"level": 0, "size": "1280x720", "script": "", "x": 1})", 400},
        {"a level of the wrong type", "POST", "/v1/wins", R"({"level": "0", "size": "1280x720", "script": ""})", 400},
        {"a size that is no size", "POST", "/v1/wins", R"({"level": 0, "size": "big", "script": ""})", 400},
        {"a script that does not parse", "POST", "/v1/wins", winBody(3, "1 fly\n"), 422},
        {"a level that does not exist", "POST", "/v1/wins", winBody(99, "1 down 1 1\n"), 422},
        {"a name that is an array", "PUT", "/v1/me/name", R"({"name": ["Ana"]})", 400},
        {"a call that does not exist", "GET", "/v1/../../etc/passwd", "", 404},
        {"the wrong method", "GET", "/v1/wins", "", 405},
    };
    for (const Body& b : bodies) {
        const HttpReply r = call(p, b.method, b.path, token, b.body);
        EXPECT_EQ(r.status, b.status) << b.what << ": " << r.body;
        EXPECT_FALSE(field(r, "error").empty()) << b.what;
    }
    // Asked last, after all the requests above, to show that the same process still answers.
    EXPECT_EQ(call(p, "GET", "/v1/health").status, 200);
}

TEST_F(ServerHttp, SlowClientsDoNotStopItAnswering) {
    // With two threads and twenty unfinished requests, a server that kept a thread on each
    // connection would have none left for the health check.
    ServerProcess s({"--db", db(), "--threads", "2"});
    ASSERT_TRUE(s.ok());
    const uint16_t p = s.port();
    // Twenty clients each send a header line a second and never finish.
    std::vector<int> slow;
    for (int i = 0; i < 20; ++i) {
        const int fd = server_test::connectTo(p);
        ASSERT_GE(fd, 0);
        // The blank line that ends the headers is never sent, so each request stays unfinished.
        server_test::sendAll(fd, "GET /v1/health HTTP/1.1\r\nHost: x\r\n");
        slow.push_back(fd);
    }
    for (int second = 0; second < 3; ++second) {
        // Every round adds a line to each request, so these connections are slow but not idle.
        for (int fd : slow) server_test::sendAll(fd, "X-Slow: 1\r\n");
        EXPECT_EQ(call(p, "GET", "/v1/health").status, 200) << "second " << second;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (int fd : slow) close(fd);
}

TEST_F(ServerHttp, ConnectionsAreBoundedPerAddressUnlessTheyAllComeFromTheProxy) {
    struct Case {
        bool proxy;
        int status; // of a request made while 40 other connections from loopback stay open
    };
    // Alone, the forty open connections use up what one address may have, and the next gets no
    // answer, status 0. Behind a proxy every client arrives from the proxy's address, so the same
    // load must still get 200.
    for (const Case& c : {Case{false, 0}, Case{true, 200}}) {
        std::vector<std::string> flags{"--db", db()};
        if (c.proxy) flags.push_back("--trust-proxy");
        ServerProcess s(flags);
        ASSERT_TRUE(s.ok());
        std::vector<int> open;
        for (int i = 0; i < 40; ++i) {
            const int fd = server_test::connectTo(s.port());
            ASSERT_GE(fd, 0);
            // A request line without the end of the headers keeps the connection open and waiting.
            server_test::sendAll(fd, "GET /v1/health HTTP/1.1\r\n");
            open.push_back(fd);
        }
        // Gives the server time to accept and count the forty connections before one more is
        // tried.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(call(s.port(), "GET", "/v1/health").status, c.status) << (c.proxy ? "behind a proxy" : "alone");
        for (int fd : open) close(fd);
    }
}

TEST_F(ServerHttp, RatesOverTheLimitAre429WithRetryAfter) {
    ServerProcess s({"--db", db()});
    ASSERT_TRUE(s.ok());
    int made = 0;
    HttpReply r;
    // Stops at the first reply that is not 201 and keeps it in r for the checks below. Thirty is
    // only a ceiling, so a missing limit fails the test instead of looping forever.
    for (int i = 0; i < 30 && (r = call(s.port(), "POST", "/v1/accounts")).status == 201; ++i) ++made;
    EXPECT_EQ(r.status, 429);
    // A missing header would read as an empty string, on which stoi throws, so that fails the test
    // too.
    EXPECT_GE(std::stoi(r.headers["retry-after"]), 1);
    EXPECT_LT(made, 30);
    // Link codes are guessed no faster.
    ServerProcess t({"--db", db()});
    int tries = 0;
    for (; tries < 30 && call(t.port(), "POST", "/v1/link-codes/ABCD-EFGH").status == 404; ++tries) {
    }
    EXPECT_LT(tries, 30);
    // The loop above also ends on an answer other than 404 or 429, so the limit itself is checked
    // once more here.
    EXPECT_EQ(call(t.port(), "POST", "/v1/link-codes/ABCD-EFGH").status, 429);
}

TEST_F(ServerHttp, TwoServersOnOneDatabaseLimitAClientAsOne) {
    // Declared outside the loop so that it outlives the servers of the pass that uses it. It is
    // started only for the PostgreSQL pass.
    std::unique_ptr<server_test::PgCluster> cluster;
    for (const char* kind : {"sqlite", "postgresql"}) {
        SCOPED_TRACE(kind);
        std::string where = db();
        if (std::string(kind) == "postgresql") {
            cluster = std::make_unique<server_test::PgCluster>();
            ASSERT_TRUE(cluster->ok());
            where = cluster->freshDatabase();
        }
        ServerProcess one({"--db", where}), two({"--db", where});
        ASSERT_TRUE(one.ok() && two.ok());
        // Accounts made from one address, every other one at the other server: ten at once in
        // all (a burst of ten, one more every five seconds), not ten at each.
        int made = 0;
        HttpReply r;
        for (int i = 0; i < 30; ++i) {
            // Even turns go to the first server and odd ones to the second. If each kept its own
            // count, about twenty accounts would be made before a refusal.
            r = call(i % 2 ? two.port() : one.port(), "POST", "/v1/accounts");
            if (r.status != 201) break;
            ++made;
        }
        EXPECT_EQ(r.status, 429);
        EXPECT_GE(made, 10);
        // The eleventh is allowed for a run slow enough to earn one more during the loop.
        EXPECT_LE(made, 11);
        // Both are asked, since the loop saw a refusal from only one of them.
        EXPECT_EQ(call(one.port(), "POST", "/v1/accounts").status, 429);
        EXPECT_EQ(call(two.port(), "POST", "/v1/accounts").status, 429);
        // And the link codes a guesser tries, alternating too: five at once in all.
        int tries = 0;
        for (int i = 0; i < 20; ++i) {
            if (call(i % 2 ? two.port() : one.port(), "POST", "/v1/link-codes/ABCD-EFGH").status != 404) break;
            ++tries;
        }
        // Account creation is used up at this point and yet five guesses pass, so the two limits
        // are counted apart. The sixth allows for a slow run.
        EXPECT_GE(tries, 5);
        EXPECT_LE(tries, 6);
    }
}

TEST_F(ServerHttp, AFullVerifierQueueIs429) {
    // One win is played and one waits, while eight threads let all eight requests be inside the
    // server together. The others then find the queue full.
    ServerProcess s({"--db", db(), "--verifiers", "1", "--queue", "1", "--threads", "8"});
    ASSERT_TRUE(s.ok());
    std::vector<std::string> tokens;
    // One account for each sender keeps this about the queue and not about one player's rate.
    // Eight also stays within the burst of ten accounts.
    for (int i = 0; i < 8; ++i) tokens.push_back(newToken(s.port()));
    std::atomic<int> ok{0}, busy{0};
    std::vector<std::thread> senders;
    for (const std::string& t : tokens)
        senders.emplace_back([&, t] {
            const HttpReply r = call(s.port(), "POST", "/v1/wins", t, winBody(54, replay("054.txt")));
            if (r.status == 200) ++ok;
            // A 429 without Retry-After is counted nowhere, so it breaks the sum below.
            if (r.status == 429 && r.headers.count("retry-after")) ++busy;
        });
    for (auto& t : senders) t.join();
    // How many get through depends on timing, so only one of each kind is required, and together
    // they must account for all eight.
    EXPECT_GT(busy, 0);
    EXPECT_GT(ok, 0);
    EXPECT_EQ(ok + busy, 8);
}

TEST_F(ServerHttp, AServerKilledDuringABurstOfWinsLosesNoWinItAnswered) {
    auto s = std::make_unique<ServerProcess>(std::vector<std::string>{"--db", db(), "--verifiers", "4"});
    ASSERT_TRUE(s->ok());
    std::vector<std::string> tokens;
    for (int i = 0; i < 6; ++i) tokens.push_back(newToken(s->port()));
    // Each thread writes only its own element and the vector is read after the joins, so it needs
    // no lock.
    std::vector<int> answered(tokens.size(), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    // The threads use this copy because s is stopped and replaced by the main thread.
    const uint16_t port = s->port();
    for (size_t i = 0; i < tokens.size(); ++i)
        players.emplace_back([&, i] {
            char name[8];
            for (int level = 0; level < 68 && !stop; ++level) {
                // "000.txt" is seven characters, and with the ending zero it fills the eight bytes
                // exactly.
                std::snprintf(name, sizeof name, "%03d.txt", level);
                const HttpReply r = call(port, "POST", "/v1/wins", tokens[i], winBody(level, replay(name)));
                if (r.status != 200) break;
                // Written only once a 200 has arrived, so it holds what the server has promised to
                // keep. A refused or broken request ends this player's run with the last promise
                // intact.
                answered[i] = std::stoi(field(r, "completed"));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // SIGKILL cannot be caught, so the server gets no chance to write anything on its way out.
    // What it answered must be stored already.
    s->stop(SIGKILL);
    stop = true;
    for (auto& t : players) t.join();
    s = std::make_unique<ServerProcess>(std::vector<std::string>{"--db", db()});
    ASSERT_TRUE(s->ok());
    int total = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const HttpReply me = call(s->port(), "GET", "/v1/me", tokens[i]);
        ASSERT_EQ(me.status, 200);
        // At least, not exactly: a win may have been stored just before the kill with its answer
        // lost. With 5 answered, 6 stored is fine and 4 is a lost win.
        EXPECT_GE(std::stoi(field(me, "completed")), answered[i]) << "player " << i;
        total += answered[i];
    }
    // With no win answered, the comparisons above would pass without proving anything.
    EXPECT_GT(total, 0) << "the kill came before any win was answered";
}

TEST_F(ServerHttp, ADatabaseThatGoesAwayGives503AndIsFoundAgain) {
    server_test::PgCluster cluster;
    ASSERT_TRUE(cluster.ok());
    ServerProcess s({"--db", cluster.freshDatabase()});
    ASSERT_TRUE(s.ok());
    const std::string token = newToken(s.port());
    ASSERT_TRUE(cluster.stop());
    // The token cannot be looked up, which is not the same as a wrong token: a 401 here would tell
    // the client its account is gone.
    EXPECT_EQ(call(s.port(), "GET", "/v1/me", token).status, 503);
    EXPECT_EQ(call(s.port(), "GET", "/v1/health").status, 503);
    EXPECT_EQ(call(s.port(), "POST", "/v1/accounts").status, 503);
    ASSERT_TRUE(cluster.start());
    // The same server process is asked once, with no retries, so its first request after the
    // restart must already work on a new connection.
    EXPECT_EQ(call(s.port(), "GET", "/v1/me", token).status, 200);
    EXPECT_EQ(call(s.port(), "GET", "/v1/health").status, 200);
}

} // namespace
