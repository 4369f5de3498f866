#pragma once
// HTTP for the games client, through libcurl: HTTPS verified against the system's
// certificates, no redirects followed, bounded waits, small answers.
#include <memory>

#include "host/GamesClient.h"

namespace desktop {

std::unique_ptr<host::HttpTransport> makeCurlTransport();

} // namespace desktop
