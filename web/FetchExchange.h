#pragma once
// HTTP to a games server through the browser's fetch: the request starts at once and its
// answer is taken in a later frame, so no frame waits for it. No cookies, no redirects, no
// cache; a request that has no answer in 70 seconds (a win waits for its replay) ends as one
// without an answer.
#include <memory>

#include "host/GamesClient.h"

namespace web {

std::unique_ptr<host::HttpExchange> makeFetchExchange();

} // namespace web
