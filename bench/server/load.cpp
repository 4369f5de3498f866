// A bounded load test of the games server on loopback: many players at once for a while (a
// minute by default), each making an account, naming it, sending the committed solutions as
// wins one level after another and reading the leaderboard around itself. It says what
// every answer was and how long they took, fails on any answer but 2xx and 429 (and 422 for
// a name another player took), and checks at the end that no win answered 200 was lost.
//   build-bench/bench/bench_server_load [--players N] [--seconds S]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "../../tests/server/ServerProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using server_test::readText;
using server_test::winBody;


std::string field(const std::string& body, const char* name) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    if (!d.IsObject() || !d.HasMember(name)) return "";
    if (d[name].IsString()) return d[name].GetString();
    if (d[name].IsInt()) return std::to_string(d[name].GetInt());
    return "";
}


struct Tally {
    std::mutex mutex;
    std::map<std::string, std::map<int, long>> statuses; // by call
    std::map<std::string, std::vector<double>> millis;
    void add(const std::string& what, int status, double ms) {
        std::lock_guard lock(mutex);
        ++statuses[what][status];
        millis[what].push_back(ms);
    }
};

} // namespace

int main(int argc, char** argv) {
    int players = 64;
    double seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--players") players = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    }
    std::vector<std::string> scripts;
    for (int level = 0; level < 68; ++level) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.txt", level);
        scripts.push_back(readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / name));
    }
    const fs::path dir = fs::temp_directory_path() / ("vellora-load-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // As behind a reverse proxy: every player has an address of its own (X-Forwarded-For), and
    // the server's own limits per address hold as they would for real players.
    server_test::ServerProcess server({"--db", (dir / "server.db").string(), "--trust-proxy", "--threads", "8"});
    if (!server.ok()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const uint16_t port = server.port();
    Tally tally;
    std::vector<std::string> tokens(static_cast<size_t>(players));
    std::vector<int> answered(static_cast<size_t>(players), 0);
    std::atomic<bool> failed{false};
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto timed = [&](const std::string& what, auto&& call) {
        const auto t0 = Clock::now();
        server_test::HttpReply r = call();
        tally.add(what, r.status, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const bool expected = (r.status >= 200 && r.status < 300) || r.status == 429 || (what == "name" && r.status == 409);
        if (!expected) {
            std::fprintf(stderr, "%s: %d %s\n", what.c_str(), r.status, r.body.c_str());
            failed = true;
        }
        return r;
    };
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p)
        threads.emplace_back([&, p] {
            const std::string from = "X-Forwarded-For: 10.0." + std::to_string(p / 250) + "." + std::to_string(p % 250 + 1) +
                                     "\r\nX-Forwarded-Proto: https\r\n";
            std::string& token = tokens[static_cast<size_t>(p)];
            while (token.empty() && Clock::now() < end) {
                const auto r = timed("account", [&] { return server_test::call(port, "POST", "/v1/accounts", "", "", from); });
                token = field(r.body, "token");
            }
            timed("name", [&] {
                return server_test::call(port, "PUT", "/v1/me/name", token,
                                         "{\"name\": \"Player " + std::to_string(p % (players / 2 + 1)) + "\"}", from);
            });
            int level = 0;
            while (Clock::now() < end && level < 68) {
                const auto r = timed("win", [&] {
                    return server_test::call(port, "POST", "/v1/wins", token, winBody(level, scripts[static_cast<size_t>(level)]), from);
                });
                if (r.status == 200) {
                    answered[static_cast<size_t>(p)] = std::atoi(field(r.body, "completed").c_str());
                    ++level;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                timed("board", [&] {
                    return server_test::call(port, "GET", "/v1/leaderboards/levels-completed?around=me", token, "", from);
                });
            }
            // Past the 68 levels: the leaderboard, read and read again.
            while (Clock::now() < end)
                timed("board", [&] {
                    return server_test::call(port, "GET", "/v1/leaderboards/levels-completed", token, "", from);
                });
        });
    for (auto& t : threads) t.join();

    long lost = 0;
    for (int p = 0; p < players; ++p) {
        // Each player asks from its own address, as it played, and again when told to wait.
        const std::string from = "X-Forwarded-For: 10.0." + std::to_string(p / 250) + "." + std::to_string(p % 250 + 1) +
                                 "\r\nX-Forwarded-Proto: https\r\n";
        server_test::HttpReply me;
        for (int tries = 0; tries < 50; ++tries) {
            me = server_test::call(port, "GET", "/v1/me", tokens[static_cast<size_t>(p)], "", from);
            if (me.status != 429) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (me.status != 200 || std::atoi(field(me.body, "completed").c_str()) < answered[static_cast<size_t>(p)]) ++lost;
    }
    std::printf("%d players for %.0f s on loopback\n", players, seconds);
    std::printf("%-8s %8s %8s %8s  %s\n", "call", "answers", "p50 ms", "p99 ms", "statuses");
    for (auto& [what, ms] : tally.millis) {
        std::sort(ms.begin(), ms.end());
        std::string statuses;
        for (const auto& [status, n] : tally.statuses[what]) statuses += std::to_string(status) + ":" + std::to_string(n) + " ";
        std::printf("%-8s %8zu %8.2f %8.2f  %s\n", what.c_str(), ms.size(), ms[ms.size() / 2],
                    ms[static_cast<size_t>(0.99 * static_cast<double>(ms.size() - 1))], statuses.c_str());
    }
    long verified = 0;
    for (int n : answered) verified += n;
    std::printf("wins verified: %ld (%.1f a second); answered wins lost: %ld\n", verified,
                static_cast<double>(verified) / seconds, lost);
    fs::remove_all(dir);
    return failed || lost > 0 ? 1 : 0;
}
