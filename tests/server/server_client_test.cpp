// The game as a client of a real server on loopback: the winning attempt of a level (a retry
// too) is proven by the server, wins made while the server is away wait in the data folder
// and go out when it is back, and the progress kept there reaches a second device's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "ServerProcess.h"

namespace {

namespace fs = std::filesystem;
using server_test::call;
using server_test::readText;
using server_test::HttpReply;
using server_test::ServerProcess;


// Runs the game; what it says on standard error goes to errFile when one is given.
int runGame(std::vector<std::string> args, const std::string& errFile = "") {
    args.insert(args.begin(), VELLORA_BIN);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(errFile.empty() ? null : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int jsonInt(const std::string& text, const char* section, const char* name) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    const rapidjson::Value* v = &d;
    if (section) {
        if (!d.IsObject() || !d.HasMember(section)) return -1;
        v = &d[section];
    }
    return v->IsObject() && v->HasMember(name) && (*v)[name].IsInt() ? (*v)[name].GetInt() : -1;
}

std::string token(const fs::path& data) {
    rapidjson::Document d;
    d.Parse(readText(data / "server-account.json").c_str());
    return d.IsObject() && d.HasMember("token") ? d["token"].GetString() : "";
}

class GameWithServer : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vellora-client-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(GameWithServer, WinsAreProvenWaitWhileTheServerIsAwayAndProgressFollowsThePlayer) {
    auto server = std::make_unique<ServerProcess>(std::vector<std::string>{"--db", (dir_ / "server.db").string()});
    ASSERT_TRUE(server->ok());
    const std::string port = std::to_string(server->port());
    const std::string url = "http://127.0.0.1:" + port;
    const fs::path data = dir_ / "data";

    // The first level's solution, played: the server proves it.
    ASSERT_EQ(runGame({"--headless", "--level", "0", "--input", VELLORA_SOURCE_DIR "/tests/replays/000.txt", "--data-dir",
                       data.string(), "--games-server", url}),
              0);
    ASSERT_FALSE(token(data).empty());
    EXPECT_EQ(jsonInt(call(server->port(), "GET", "/v1/me", token(data)).body, nullptr, "completed"), 1);

    // With the server away, the second level is lost once and won on the retry: the win
    // waits in the data folder.
    server->stop(SIGTERM);
    std::ofstream(dir_ / "retry.txt") << "20 down 640 360\n21 up 640 360\n200 down 640 360\n201 up 640 360\n"
                                         "237 down 640 360\n238 up 640 360\n555 down 640 360\n556 up 640 360\n"
                                         "674 down 640 360\n675 up 640 360\n";
    ASSERT_EQ(runGame({"--headless", "--level", "1", "--input", (dir_ / "retry.txt").string(), "--data-dir",
                       data.string(), "--dump", (dir_ / "dump.json").string()}),
              0)
        << "the server kept from the last run is used, and its absence costs the run nothing";
    EXPECT_EQ(jsonInt(readText(dir_ / "dump.json"), "game", "completed"), 2);
    EXPECT_NE(readText(data / "pending-wins.json").find("\"level\":1"), std::string::npos);

    // Back again: the next run sends it.
    server = std::make_unique<ServerProcess>(std::vector<std::string>{"--db", (dir_ / "server.db").string(), "--port", port});
    ASSERT_TRUE(server->ok());
    ASSERT_EQ(runGame({"--headless", "--menu", "--frames", "10", "--data-dir", data.string()}), 0);
    EXPECT_EQ(jsonInt(call(server->port(), "GET", "/v1/me", token(data)).body, nullptr, "completed"), 2);
    EXPECT_EQ(readText(data / "pending-wins.json"), "[]");

    // A second device signed in to the account starts from what the server proved.
    const fs::path other = dir_ / "other";
    fs::create_directories(other);
    fs::copy_file(data / "server-account.json", other / "server-account.json");
    ASSERT_EQ(runGame({"--headless", "--menu", "--frames", "10", "--data-dir", other.string(), "--games-server", url,
                       "--dump", (dir_ / "other.json").string()}),
              0);
    EXPECT_EQ(jsonInt(readText(dir_ / "other.json"), "game", "completed"), 2);

    // Off: the local service as before, nothing sent.
    ASSERT_EQ(runGame({"--headless", "--level", "2", "--input", VELLORA_SOURCE_DIR "/tests/replays/002.txt",
                       "--data-dir", data.string(), "--games-server", "off"}),
              0);
    EXPECT_FALSE(fs::exists(data / "games-server.json"));
    EXPECT_EQ(jsonInt(call(server->port(), "GET", "/v1/me", token(data)).body, nullptr, "completed"), 2);
}

TEST_F(GameWithServer, ASecondDeviceJoinsWithTheCodeTheFirstShows) {
    ServerProcess server({"--db", (dir_ / "server.db").string()});
    ASSERT_TRUE(server.ok());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const fs::path first = dir_ / "first", second = dir_ / "second";
    ASSERT_EQ(runGame({"--headless", "--level", "0", "--input", VELLORA_SOURCE_DIR "/tests/replays/000.txt", "--data-dir",
                       first.string(), "--games-server", url}),
              0);
    // The second device has played on an account of its own: the level after.
    ASSERT_EQ(runGame({"--headless", "--level", "1", "--input", VELLORA_SOURCE_DIR "/tests/replays/001.txt", "--data-dir",
                       second.string(), "--games-server", url}),
              0);
    ASSERT_EQ(runGame({"--headless", "--menu", "--frames", "5", "--data-dir", first.string(), "--link-code", "new"},
                      (dir_ / "said.txt").string()),
              0);
    const std::string said = readText(dir_ / "said.txt");
    const auto at = said.find("link code for another device is ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string code = said.substr(at + 32, 9);
    ASSERT_EQ(runGame({"--headless", "--menu", "--frames", "5", "--data-dir", second.string(), "--link-code", code,
                       "--dump", (dir_ / "second.json").string()}),
              0);
    const std::string firstId = [&] {
        rapidjson::Document d;
        d.Parse(call(server.port(), "GET", "/v1/me", token(first)).body.c_str());
        return std::string(d["id"].GetString());
    }();
    const HttpReply me = call(server.port(), "GET", "/v1/me", token(second));
    ASSERT_EQ(me.status, 200);
    EXPECT_NE(me.body.find(firstId), std::string::npos) << "the second device is on the first one's account";
    EXPECT_EQ(jsonInt(me.body, nullptr, "completed"), 2) << "its own win came along";
    EXPECT_EQ(jsonInt(readText(dir_ / "second.json"), "game", "completed"), 2);
    EXPECT_EQ(runGame({"--headless", "--frames", "1", "--data-dir", second.string(), "--link-code", "../../x"}), 2);
}

TEST(GameServerAddress, OnlyAddressesATokenCanSafelyGoToAreTaken) {
    struct Case {
        const char* url;
        int status;
    };
    const Case cases[] = {
        {"ftp://127.0.0.1/", 2},
        {"http://games.example.org", 2},      // a token in the clear across a network
        {"http://127.0.0.1.example.org", 2},  // a name, not the loopback address
        {"https://", 2},
        {"http://user@127.0.0.1:1", 2},
        {"http://127.0.0.1:1/a b", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runGame({"--headless", "--frames", "1", "--data-dir", "/nonexistent/never", "--games-server", c.url}),
                  c.status)
            << c.url;
}

} // namespace
