#pragma once
// HTTP for the API, on libmicrohttpd: epoll and a pool of threads, bounded connections in all
// and per address, a bounded memory per connection (which bounds the request line and
// headers), an idle timeout, and request bodies up to a limit, never decompressed. A win's
// connection waits, suspended, while a verifier plays it; no thread waits with it.
#include <cstdint>
#include <string>
#include <vector>

#include "server/Api.h"

struct MHD_Daemon;
struct sockaddr;

namespace server {

struct HttpSettings {
    std::string address = "127.0.0.1"; // an IPv4 or IPv6 address to listen on
    uint16_t port = 8470;              // 0: any free port (see HttpServer::port)
    unsigned threads = 4;
    size_t maxBody = 64 * 1024;
    size_t connectionMemory = 32 * 1024; // the request line and headers must fit
    unsigned connections = 1000, perAddress = 32;
    unsigned idleSeconds = 15;
    // Behind a reverse proxy on this machine: its X-Forwarded-For names the client, and
    // X-Forwarded-Proto says whether the client spoke HTTPS to it.
    bool trustProxy = false;
    std::string tlsCertFile, tlsKeyFile; // both given: HTTPS itself
};

// An address on this machine's loopback (127.0.0.0/8, ::1, or 127.x mapped into IPv6): the
// only place a token may travel over plain HTTP.
bool isLoopback(const sockaddr* address);

class HttpServer {
public:
    HttpServer(Api& api, HttpSettings settings) : api_(api), settings_(std::move(settings)) {}
    ~HttpServer() { stop(); }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts listening; false with error set when it cannot.
    bool start(std::string& error);
    // Stops taking connections (the answers under way are given) and stops.
    void stop();
    uint16_t port() const { return port_; }

    // libmicrohttpd's calls.
    struct Call;
    Api& api() { return api_; }
    const HttpSettings& settings() const { return settings_; }

private:
    Api& api_;
    HttpSettings settings_;
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
    std::string cert_, key_;
};

} // namespace server
