#pragma once
// The address of a games server, as a player gives it (--games-server).
#include <string>

namespace host {

// What is wrong with a server's address ("" when it can be used): http:// or https:// only,
// and plain http only to this machine (a token must not cross a network in the clear).
std::string serverUrlProblem(const std::string& url);

} // namespace host
