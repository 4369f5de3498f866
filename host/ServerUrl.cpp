/*
 * Judges a games server's address by its text alone, the first failed test giving the message, so
 * later tests can count on a known scheme and a non-empty host.
 */
#include "host/ServerUrl.h"

namespace host {

std::string serverUrlProblem(const std::string& url) {
    const bool https = url.rfind("https://", 0) == 0, http = url.rfind("http://", 0) == 0;
    if (!https && !http) return "the games server's address must start with http:// or https://";
    const std::string rest = url.substr(https ? 8 : 7);
    const std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return "the games server's address names no host";
    // Without the cast, bytes above 0x7f could be negative and count as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "the games server's address holds a space or a control character";
    if (host.find('@') != std::string::npos) return "the games server's address may not hold a user name";
    if (http) {
        // Brackets keep an IPv6 address's own colons from being taken for the port's: "[::1]:80"
        // gives "[::1]", "localhost:80" gives "localhost".
        const std::string name = host[0] == '[' ? host.substr(0, host.find(']') + 1) : host.substr(0, host.find(':'));
        // 127.0.0.1 and the rest of 127/8 as numbers, not a name that starts with them.
        const bool numeric127 = name.rfind("127.", 0) == 0 && name.find_first_not_of("0123456789.") == std::string::npos;
        const bool loopback = name == "localhost" || numeric127 || name == "[::1]";
        if (!loopback)
            return "a games server on another machine is reached over https:// (the account's token must not "
                   "cross a network in the clear)";
    }
    return "";
}

} // namespace host
