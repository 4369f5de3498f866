/*
 * Sends HTTP requests one after another over a libcurl handle that lives as long as the transport,
 * and returns status, body and retry delay in one result. request() wipes the handle's options,
 * sets them afresh and performs the call while keep() gathers the body. Afterwards it either reads
 * the status or puts curl's error text where the body would be. The handle is state shared between
 * calls, so one transport must not run two requests at the same time.
 */
#include "desktop/CurlTransport.h"

#include <curl/curl.h>

#include <mutex>

namespace desktop {

namespace {

// The server's answers are small; more than this is no answer of it.
constexpr size_t kMaxAnswer = 1 << 20;

size_t keep(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    // Returning fewer bytes than were offered makes curl end the transfer with a write error, so
    // an answer over 1 MiB becomes a failed request, not a shortened body.
    if (body->size() + size * count > kMaxAnswer) return 0;
    body->append(data, size * count);
    return size * count;
}

class CurlTransport : public host::HttpTransport {
public:
    CurlTransport() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        curl_ = curl_easy_init();
    }
    ~CurlTransport() override { curl_easy_cleanup(curl_); }

    host::HttpResult request(const std::string& method, const std::string& url, const std::string& token,
                             const std::string& body) override {
        host::HttpResult out;
        if (!curl_) return out;
        curl_easy_reset(curl_);
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 70L); // a win waits for its replay
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        const std::string auth = "Authorization: Bearer " + token;
        if (!token.empty()) headers = curl_slist_append(headers, auth.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
        if (method == "POST" || method == "PUT") {
            // curl keeps only this pointer and copies nothing, so body must stay alive until the
            // perform call returns.
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        }
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &out.body);
        const CURLcode done = curl_easy_perform(curl_);
        if (done == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
            out.status = static_cast<int>(status);
            curl_off_t retry = 0;
            if (curl_easy_getinfo(curl_, CURLINFO_RETRY_AFTER, &retry) == CURLE_OK) out.retryAfter = static_cast<int>(retry);
        } else {
            out.body.clear();
            out.body = curl_easy_strerror(done);
        }
        curl_slist_free_all(headers);
        return out;
    }

private:
    CURL* curl_ = nullptr;
};

} // namespace

std::unique_ptr<host::HttpTransport> makeCurlTransport() { return std::make_unique<CurlTransport>(); }

} // namespace desktop
