// vellora-server: the games service for real (see --help and docs/server.md).
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/Host.h"
#include "server/Accounts.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Sql.h"
#include "server/Tokens.h"
#include "server/Verifier.h"

namespace {

// Starts the games server from its command line and keeps it running until a signal stops it, or
// plays the verify worker instead when that is the first argument. Flags fill the settings
// structs, then each startup step that can fail ends the process with status 1 before the server
// listens. The connection pool is shared by the accounts and the rate store, and the HTTP server
// hands requests to a handler built on those and the verifier. The main thread then only waits for
// the stop signal.
const char* kHelp =
    "Usage: vellora-server [options]\n"
    "\n"
    "The games service of Vellora: accounts, a leaderboard of levels completed, and every\n"
    "completed level proven by replaying it with the game's own code.\n"
    "\n"
    "  --listen ADDRESS       the IPv4 or IPv6 address to listen on (default 127.0.0.1)\n"
    "  --port N               the port (default 8470; 0 picks a free one)\n"
    "  --db PATH|URL          a SQLite file (default vellora-server.db), or postgresql://...\n"
    "  --threads N            threads answering HTTP (default 4)\n"
    "  --verifiers N          replays played side by side (default: half the cores)\n"
    "  --queue N              wins waiting for a verifier before new ones get 429 (default 64)\n"
    "  --cors-origin ORIGIN   a web page's origin allowed to call (repeatable; also\n"
    "                         --allow-origin)\n"
    "  --address-rate N       requests a second from one address (default 20, bursts of 5 s)\n"
    "  --account-rate N       accounts made a minute from one address (default 12)\n"
    "  --trust-proxy          behind a reverse proxy on this machine: believe its\n"
    "                         X-Forwarded-For and X-Forwarded-Proto\n"
    "  --tls-cert FILE, --tls-key FILE\n"
    "                         serve HTTPS with this certificate and key (PEM)\n"
    "  --help, --version\n"
    "\n"
    "Tokens travel only over HTTPS, or over loopback (a reverse proxy on the same machine).\n"
    "It prints \"listening on http://ADDRESS:PORT\" once it answers, and stops on SIGTERM or\n"
    "SIGINT. Exit status: 0 stopped, 1 could not start, 2 a bad flag.\n";

// Accepts only text that is a number from end to end: "", "12x", "-1", " 5" and a value too large
// for the type all give false.
bool whole(const std::string& text, unsigned long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv) {
    // Tested before the flag loop, which would refuse the worker's positional arguments as unknown
    // flags.
    if (argc >= 2 && std::string(argv[1]) == "--verify-worker") return server::runVerifyWorker(argc, argv);

    std::string db = "vellora-server.db";
    server::HttpSettings http;
    server::VerifierLimits limits;
    // hardware_concurrency may return 0 when the count is unknown, and one core halves to 0, so
    // the floor is one thread; 8 cores give 4.
    limits.threads = std::max(1u, std::thread::hardware_concurrency() / 2);
    server::ApiSettings api;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i past the value it takes, so the loop does not read it as a flag. Whatever comes
        // next is taken, even if it starts with "--".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vellora-server: %s needs a value (see --help)\n", arg.c_str());
                std::exit(2);
            }
            out = argv[++i];
        };
        // Returns only when the value lies within low and high, both included, so the callers'
        // narrowing casts lose nothing.
        auto number = [&](unsigned long low, unsigned long high) {
            std::string v;
            value(v);
            unsigned long n = 0;
            if (!whole(v, n) || n < low || n > high) {
                std::fprintf(stderr, "vellora-server: %s: '%s' is not a number from %lu to %lu\n", arg.c_str(), v.c_str(),
                             low, high);
                std::exit(2);
            }
            return n;
        };
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("vellora-server " VELLORA_VERSION);
            return 0;
        } else if (arg == "--listen") {
            value(http.address);
        } else if (arg == "--port") {
            http.port = static_cast<uint16_t>(number(0, 65535));
        } else if (arg == "--db") {
            value(db);
        } else if (arg == "--threads") {
            http.threads = static_cast<unsigned>(number(1, 256));
        } else if (arg == "--verifiers") {
            limits.threads = static_cast<unsigned>(number(1, 256));
        } else if (arg == "--queue") {
            limits.queue = number(1, 100000);
        } else if (arg == "--cors-origin" || arg == "--allow-origin") {
            // The new entry is filled in place; a missing value ends the process, so no empty
            // origin stays behind.
            api.corsOrigins.emplace_back();
            value(api.corsOrigins.back());
        } else if (arg == "--address-rate") {
            api.addressRate = static_cast<double>(number(1, 1000000));
            // The burst follows the rate: 50 requests a second allow bursts of 250.
            api.addressBurst = 5 * api.addressRate;
        } else if (arg == "--account-rate") {
            // Given by the minute, kept by the second: 12 becomes 0.2.
            api.accountRate = static_cast<double>(number(1, 1000000)) / 60;
        } else if (arg == "--trust-proxy") {
            http.trustProxy = true;
        } else if (arg == "--tls-cert") {
            value(http.tlsCertFile);
        } else if (arg == "--tls-key") {
            value(http.tlsKeyFile);
        } else {
            std::fprintf(stderr, "vellora-server: unknown flag %s (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (!server::startCrypto()) {
        std::fprintf(stderr, "vellora-server: cannot start libsodium (no source of randomness)\n");
        return 1;
    }
    // SIGTERM and SIGINT are waited for below, on this thread alone.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before any thread is started, since new threads inherit this mask; a thread
    // without it could take the signal and end the process at once. A signal that arrives during
    // startup stays pending until sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with an error instead of killing the
    // server.
    signal(SIGPIPE, SIG_IGN);

    // Holds its own copy of the database name and opens a new connection at each call.
    auto open = [db]() -> std::unique_ptr<server::Connection> {
        return server::isPostgresUrl(db) ? server::openPostgres(db) : server::openSqlite(db);
    };
    try {
        // Uses a connection of its own, dropped after this statement, so the schema is ready
        // before the pool exists.
        open()->migrate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vellora-server: %s\n", e.what());
        return 1;
    }
    // The levels are replayed with the game's own data: without it no win can be proven.
    std::string lookedIn;
    const std::string resources = host::findResourceRoot(&lookedIn);
    if (resources.empty()) {
        std::fprintf(stderr,
                     "vellora-server: cannot find the game's Resources folder (looked in %s); install vellora-data "
                     "or set VELLORA_RESOURCES\n",
                     lookedIn.c_str());
        return 1;
    }
    // One connection for each HTTP and verifier thread, and two over: 4 and 4 make 10.
    server::ConnectionPool pool(open, http.threads + limits.threads + 2);
    server::Accounts accounts(pool);
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    int status = 0;
    {
        // The inner block destroys these in reverse order, HTTP server first and verifier last,
        // while the pool and accounts they use still exist.
        server::Verifier verifier(server::findVerifier(self), limits, resources);
        server::DatabaseRateStore rates(pool);
        server::Api handler(accounts, verifier, rates, api);
        server::HttpServer httpServer(handler, http);
        std::string error;
        if (!httpServer.start(error)) {
            std::fprintf(stderr, "vellora-server: %s\n", error.c_str());
            status = 1;
        } else {
            const bool v6 = http.address.find(':') != std::string::npos;
            std::printf("vellora-server: listening on %s://%s%s%s:%u\n", http.tlsCertFile.empty() ? "http" : "https",
                        v6 ? "[" : "", http.address.c_str(), v6 ? "]" : "", httpServer.port());
            // Output to a pipe is buffered, so a program waiting for this line would not see it
            // without the flush.
            std::fflush(stdout);
            int signal = 0;
            sigwait(&stopSignals, &signal);
            std::fprintf(stderr, "vellora-server: stopping (signal %d)\n", signal);
        }
    }
    return status;
}
