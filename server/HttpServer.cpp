#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <microhttpd.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace server {

struct HttpServer::Call {
    std::mutex mutex;
    MHD_Connection* connection = nullptr;
    std::string body;
    bool over = false;      // the body went past the limit
    size_t dropped = 0;     // bytes of it dropped since
    bool asked = false;     // handed to the API
    bool suspended = false; // waiting for its answer
    bool answered = false;
    Response response;
};

bool isLoopback(const sockaddr* a) {
    if (!a) return false;
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

namespace {

// The call's state lives as long as whichever holds it last: the connection or a verifier
// about to answer it.
using CallRef = std::shared_ptr<HttpServer::Call>;

// A body is read on past its limit up to this many times the limit, for the client to hear
// why it was refused; after that the connection is closed.
constexpr size_t kMaxDropped = 64;

MHD_Result send(MHD_Connection* c, const Response& r) {
    MHD_Response* out = MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()),
                                                        MHD_RESPMEM_MUST_COPY);
    if (!out) return MHD_NO;
    if (!r.body.empty()) MHD_add_response_header(out, "Content-Type", "application/json; charset=utf-8");
    MHD_add_response_header(out, "Cache-Control", "no-store");
    MHD_add_response_header(out, "X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : r.headers) MHD_add_response_header(out, name.c_str(), value.c_str());
    const MHD_Result rc = MHD_queue_response(c, static_cast<unsigned>(r.status), out);
    MHD_destroy_response(out);
    return rc;
}

std::string header(MHD_Connection* c, const char* name) {
    const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
    return v ? v : "";
}

std::string addressText(const sockaddr* a) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a && a->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    else if (a && a->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
    return text;
}

MHD_Result addArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* query = static_cast<std::string*>(cls);
    if (!query->empty()) *query += '&';
    *query += key;
    if (value) *query += std::string("=") + value;
    return MHD_YES;
}

MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char* upload, size_t* uploadSize, void** state) {
    auto* server = static_cast<HttpServer*>(cls);
    const HttpSettings& settings = server->settings();
    if (!*state) {
        auto call = new CallRef(std::make_shared<HttpServer::Call>());
        (*call)->connection = connection;
        *state = call;
        // Refused before a byte of the body is read: a body said to be too long, or one that
        // would have to be inflated first.
        const std::string length = header(connection, "Content-Length");
        size_t declared = 0;
        const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
        if (!length.empty() && (ec != std::errc() || end != length.data() + length.size() || declared > settings.maxBody))
            return send(connection, Api::error(413, "the body is longer than " + std::to_string(settings.maxBody) + " bytes"));
        const std::string encoding = header(connection, "Content-Encoding");
        if (!encoding.empty() && encoding != "identity")
            return send(connection, Api::error(415, "bodies are taken uncompressed only"));
        return MHD_YES;
    }
    CallRef call = *static_cast<CallRef*>(*state);
    if (*uploadSize > 0) {
        // A chunked body has no length to check first: it is counted as it comes, and the
        // first byte past the limit ends it.
        // libmicrohttpd answers only once the body is read: what is past the limit is counted
        // and dropped, and a client that will not stop is cut off.
        if (call->over || call->body.size() + *uploadSize > settings.maxBody) {
            call->over = true;
            call->dropped += *uploadSize;
            *uploadSize = 0;
            return call->dropped > kMaxDropped * settings.maxBody ? MHD_NO : MHD_YES;
        }
        call->body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    if (call->over)
        return send(connection, Api::error(413, "the body is longer than " + std::to_string(settings.maxBody) + " bytes"));
    std::unique_lock lock(call->mutex);
    if (call->answered) return send(connection, call->response);
    if (call->asked) return MHD_YES; // woken without an answer: keep waiting
    call->asked = true;

    Request r;
    r.method = method;
    r.path = url;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, addArgument, &r.query);
    r.authorization = header(connection, "Authorization");
    r.origin = header(connection, "Origin");
    r.body = std::move(call->body);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const sockaddr* peer = info ? info->client_addr : nullptr;
    r.client = addressText(peer);
    r.secure = isLoopback(peer) || !settings.tlsCertFile.empty();
    if (settings.trustProxy && isLoopback(peer)) {
        // The last address the proxy appended is the one it saw; what the client wrote before
        // it is the client's to invent.
        const std::string forwarded = header(connection, "X-Forwarded-For");
        if (!forwarded.empty()) {
            std::string last = forwarded.substr(forwarded.rfind(',') == std::string::npos ? 0 : forwarded.rfind(',') + 1);
            while (!last.empty() && last.front() == ' ') last.erase(last.begin());
            r.client = last;
            r.secure = header(connection, "X-Forwarded-Proto") == "https";
        }
    }
    lock.unlock();
    server->api().handle(r, [call](Response out) {
        std::lock_guard guard(call->mutex);
        call->response = std::move(out);
        call->answered = true;
        if (call->suspended) {
            call->suspended = false;
            MHD_resume_connection(call->connection);
        }
    });
    lock.lock();
    if (call->answered) return send(connection, call->response);
    call->suspended = true;
    MHD_suspend_connection(connection);
    return MHD_YES;
}

void onCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<CallRef*>(*state);
    *state = nullptr;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return in.good() || in.eof();
}

} // namespace

bool HttpServer::start(std::string& error) {
    sockaddr_storage address{};
    socklen_t size = 0;
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (inet_pton(AF_INET, settings_.address.c_str(), &reinterpret_cast<sockaddr_in*>(&address)->sin_addr) == 1) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(settings_.port);
        size = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, settings_.address.c_str(), &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr) == 1) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(settings_.port);
        size = sizeof(sockaddr_in6);
        flags |= MHD_USE_IPv6;
    } else {
        error = "'" + settings_.address + "' is not an IPv4 or IPv6 address";
        return false;
    }
    (void)size;
    const bool tls = !settings_.tlsCertFile.empty() || !settings_.tlsKeyFile.empty();
    if (tls) {
        if (settings_.tlsCertFile.empty() || settings_.tlsKeyFile.empty()) {
            error = "HTTPS needs both --tls-cert and --tls-key";
            return false;
        }
        if (!readFile(settings_.tlsCertFile, cert_) || cert_.empty() || !readFile(settings_.tlsKeyFile, key_) || key_.empty()) {
            error = "cannot read the certificate or its key";
            return false;
        }
        flags |= MHD_USE_TLS;
    }
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(settings_.threads), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(settings_.connections), nullptr},
        // Behind a proxy every connection comes from the proxy: a bound per address there would
        // bound the whole service (the rate limits still count each client by its address).
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT,
         static_cast<intptr_t>(settings_.trustProxy ? settings_.connections : settings_.perAddress), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(settings_.connectionMemory), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(settings_.idleSeconds), nullptr},
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&onCompleted), nullptr},
    };
    if (tls) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, cert_.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, key_.data()});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    daemon_ = MHD_start_daemon(flags, settings_.port, nullptr, nullptr, &onRequest, this, MHD_OPTION_ARRAY,
                               options.data(), MHD_OPTION_END);
    if (!daemon_) {
        error = "cannot listen on " + settings_.address + " port " + std::to_string(settings_.port) + ": " +
                std::strerror(errno);
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : settings_.port;
    return true;
}

void HttpServer::stop() {
    if (!daemon_) return;
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

} // namespace server
