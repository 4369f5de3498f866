#pragma once
// The games service's calls, apart from HTTP itself: a request (method, path, the headers that
// matter, the body, who sent it) in, a response (status, JSON body, headers) out. docs/server.md
// describes every call.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/Accounts.h"
#include "server/RateLimit.h"
#include "server/Verifier.h"

namespace server {

struct Request {
    std::string method, path, query;
    std::string authorization, origin;
    std::string client; // the address the request came from (the proxy's client when trusted)
    bool secure = false; // loopback, TLS, or HTTPS at a trusted proxy: a token may travel
    std::string body;
};

struct Response {
    int status = 200;
    std::string body; // JSON
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiSettings {
    std::vector<std::string> corsOrigins; // origins a browser's page may call from
    int linkCodeSeconds = 600;
    // Requests per address, accounts made per address, link codes tried per address, wins
    // sent per account: a rate a second and a burst.
    double addressRate = 20, addressBurst = 100;
    double accountRate = 0.2, accountBurst = 10;
    double linkRate = 0.2, linkBurst = 5;
    double winRate = 2, winBurst = 40;
};

// Reads a win's body, {"level", "size", "seed", "script"} (seed optional): false with error
// saying what is wrong.
bool parseWin(const std::string& body, VerifyJob& job, std::string& error);

class Api {
public:
    using Clock = std::function<int64_t()>; // seconds since the epoch
    // rates keeps the rate limits' keys: the database's, so that every server on it limits as one.
    Api(Accounts& accounts, Verifier& verifier, RateStore& rates, ApiSettings settings, Clock clock = {});

    using Reply = std::function<void(Response)>;
    // Answers the request through reply: at once, or for a win once it is verified, from a
    // verifier thread.
    void handle(const Request& r, Reply reply);

    // An error's response: {"error": message}.
    static Response error(int status, const std::string& message);

private:
    void route(const Request& r, const Reply& reply);
    void postWin(const Request& r, const std::string& id, const Reply& reply);
    Response board(const Request& r, const std::string& id);
    Response withCors(const Request& r, Response out) const;

    Accounts& accounts_;
    Verifier& verifier_;
    ApiSettings settings_;
    Clock clock_;
    RateLimit perAddress_, newAccounts_, linkTries_, wins_;
};

} // namespace server
