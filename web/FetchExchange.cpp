/*
 * Carries one HTTP request at a time from C++ to the browser's fetch and back. begin() starts the
 * fetch and keeps its number; when the promise settles, the page stores the answer in a map on
 * Module under that number. take() polls that map, and the call that finds an answer removes it
 * and hands it over. A failed or aborted fetch also arrives as an answer, with status 0 and the
 * error's text as its body.
 */
#include "web/FetchExchange.h"

#include <cstdlib>

#include <emscripten.h>

namespace web {

namespace {

// Starts a fetch; its answer waits in the page under the number returned.
EM_JS(int, pageFetchBegin, (const char* method, const char* url, const char* token, const char* body), {
    const fetches = Module.velloraFetches || (Module.velloraFetches = {answers : new Map(), next : 0});
    const id = ++fetches.next;
    const m = UTF8ToString(method);
    const headers = {'Content-Type' : 'application/json'};
    const t = UTF8ToString(token);
    if (t) headers['Authorization'] = 'Bearer ' + t;
    const stop = new AbortController();
    const timer = setTimeout(() => stop.abort(), 70000);
    const answer = (status, text, retry) => {
        clearTimeout(timer);
        fetches.answers.set(id, {status, text, retry});
    };
    fetch(UTF8ToString(url), {
        method : m,
        headers,
        body : m == 'POST' || m == 'PUT' ? UTF8ToString(body) : undefined,
        credentials : 'omit',
        redirect : 'error',
        cache : 'no-store',
        signal : stop.signal,
    })
        .then((r) => r.text().then((text) => answer(r.status, text.slice(0, 1 << 20),
                                                    parseInt(r.headers.get('Retry-After') || '0', 10) || 0)))
        .catch((e) => answer(0, String(e && e.message || e), 0));
    return id;
});

// The answer of fetch id once it has come: its body (to be freed), status and Retry-After.
EM_JS(char*, pageFetchTake, (int id, int* status, int* retry), {
    const fetches = Module.velloraFetches;
    const a = fetches && fetches.answers.get(id);
    if (!a) return 0;
    fetches.answers.delete(id);
    HEAP32[status >> 2] = a.status;
    HEAP32[retry >> 2] = a.retry;
    const bytes = lengthBytesUTF8(a.text) + 1;
    const at = _malloc(bytes);
    stringToUTF8(a.text, at, bytes);
    return at;
});

class FetchExchange : public host::HttpExchange {
public:
    void begin(const std::string& method, const std::string& url, const std::string& token,
               const std::string& body) override {
        id_ = pageFetchBegin(method.c_str(), url.c_str(), token.c_str(), body.c_str());
    }
    bool take(host::HttpResult& out) override {
        if (id_ == 0) return false;
        int status = 0, retry = 0;
        char* body = pageFetchTake(id_, &status, &retry);
        // Null means the answer has not come yet; an empty body still comes back as a one-byte
        // string, so it counts as an answer.
        if (!body) return false;
        // The answer has left the page's map, so further calls return false until begin() runs
        // again.
        id_ = 0;
        out.status = status;
        out.retryAfter = retry;
        out.body = body;
        // pageFetchTake got this buffer from _malloc, so it is released here, after out.body is
        // set.
        std::free(body);
        return true;
    }
    // Promise callbacks run only once control is back with the browser, so looping on take()
    // within one frame would never see the answer.
    bool answersWhileWaiting() const override { return false; }

private:
    // Page numbers start at 1, which leaves 0 to mean that no request is pending.
    int id_ = 0;
};

} // namespace

std::unique_ptr<host::HttpExchange> makeFetchExchange() { return std::make_unique<FetchExchange>(); }

} // namespace web
