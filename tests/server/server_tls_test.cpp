// HTTPS: the server's own TLS with a certificate made for the test, spoken to by libcurl as a
// client that checks the certificate; plain HTTP on that port gets nothing; and which peers
// count as this machine, the only place a token may travel in the clear.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <curl/curl.h>

#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "ServerProcess.h"
#include "server/HttpServer.h"

namespace {

namespace fs = std::filesystem;
using server_test::HttpReply;
using server_test::ServerProcess;

TEST(ServerAddresses, OnlyLoopbackPeersMayReceiveATokenOverPlainHttp) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},       {"127.45.6.7", true},   {"::1", true},           {"::ffff:127.0.0.1", true},
        {"10.0.0.1", false},       {"192.168.1.2", false}, {"203.0.113.7", false},  {"0.0.0.0", false},
        {"128.0.0.1", false},      {"::", false},          {"fe80::1", false},      {"::ffff:10.0.0.1", false},
        {"::127.0.0.1", false},    {"2001:db8::1", false},
    };
    for (const Case& c : cases) {
        sockaddr_storage a{};
        // inet_pton returns 1 only for text of the family asked for, so a failed IPv4 reading
        // sends the address on to IPv6. The family must be set as well, since it tells a reader of
        // the sockaddr which layout it holds.
        if (inet_pton(AF_INET, c.address, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr) == 1) {
            a.ss_family = AF_INET;
        } else {
            ASSERT_EQ(inet_pton(AF_INET6, c.address, &reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr), 1) << c.address;
            a.ss_family = AF_INET6;
        }
        EXPECT_EQ(server::isLoopback(reinterpret_cast<const sockaddr*>(&a)), c.loopback) << c.address;
    }
    EXPECT_FALSE(server::isLoopback(nullptr)) << "a peer the server cannot name";
}

// libcurl may deliver a body in several pieces, without a closing zero, so each is appended by its
// length. Returning any other count than the one given would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One call over HTTPS to 127.0.0.1, checking the server's certificate against ca ("" checks it
// against the system's authorities). status 0: no answer (curlError says why).
struct HttpsReply {
    long status = 0;
    std::string body, curlError;
};
HttpsReply https(uint16_t port, const std::string& method, const std::string& path, const std::string& ca,
                 const std::string& token = "") {
    HttpsReply r;
    CURL* curl = curl_easy_init();
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + path;
    curl_slist* headers = nullptr;
    // curl_slist_append copies the text, so the temporary string may go. The list itself must
    // outlive the call and is freed only after it.
    if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // CUSTOMREQUEST changes only the method word; the empty POSTFIELDS makes this a real POST with
    // a body of length zero. libcurl keeps the pointer without copying, which a literal allows.
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Certificate and host name checks are on by default in libcurl and stay so; this only
    // replaces the authorities trusted.
    if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    const CURLcode rc = curl_easy_perform(curl);
    // An HTTP error such as 401 is still CURLE_OK, so its status is reported. Only a failed
    // connection, handshake or transfer leaves status at 0.
    if (rc == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    else
        r.curlError = curl_easy_strerror(rc);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

// Gives "" for a body that is not JSON, is not an object, or lacks a string under that name, so
// callers can check the result without parsing first.
std::string member(const std::string& body, const char* name) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return d.IsObject() && d.HasMember(name) && d[name].IsString() ? d[name].GetString() : "";
}

// Each test gets its own directory with a fresh self-signed certificate. The same file is what the
// server shows and what the client trusts as its authority.
class ServerHttps : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vellora-tls-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A certificate for 127.0.0.1 alone, as a server's operator would make one for a test.
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                 "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                 key() + "' -out '" + cert() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate (apt-get install openssl)";
    }
    // The server process is a local of the test body, so it has been destroyed before its files
    // are deleted.
    void TearDown() override { fs::remove_all(dir_); }
    std::string cert() const { return (dir_ / "cert.pem").string(); }
    std::string key() const { return (dir_ / "key.pem").string(); }
    std::string db() const { return (dir_ / "server.db").string(); }
    fs::path dir_;
};

TEST_F(ServerHttps, TheServersOwnTlsCarriesTheTokenAndPlainHttpGetsNothing) {
    ServerProcess s({"--db", db(), "--tls-cert", cert(), "--tls-key", key()});
    ASSERT_TRUE(s.ok()) << "the server did not start with its certificate";
    const uint16_t p = s.port();

    const HttpsReply made = https(p, "POST", "/v1/accounts", cert());
    // Fatal, because the calls below need the token from this answer.
    ASSERT_EQ(made.status, 201) << made.curlError << made.body;
    const std::string token = member(made.body, "token");
    ASSERT_EQ(token.size(), 43u);
    const HttpsReply me = https(p, "GET", "/v1/me", cert(), token);
    EXPECT_EQ(me.status, 200) << me.curlError << me.body;
    EXPECT_EQ(member(me.body, "id"), member(made.body, "id"));
    // Right in length and alphabet but never issued, so the refusal has to come from looking the
    // token up.
    EXPECT_EQ(https(p, "GET", "/v1/me", cert(), std::string(43, 'A')).status, 401);

    // The client really checks what the server shows: not signed by an authority it knows.
    const HttpsReply unknown = https(p, "GET", "/v1/health", (dir_ / "none.pem").string());
    EXPECT_EQ(unknown.status, 0) << "a certificate the client cannot check was taken";

    // Plain HTTP on the TLS port: no answer at all, let alone one with a token.
    const HttpReply plain = server_test::call(p, "POST", "/v1/accounts");
    EXPECT_EQ(plain.status, 0) << plain.body;
    EXPECT_EQ(plain.body.find("token"), std::string::npos);
    // The failed handshakes before this must cost only their own connections, not the listener.
    EXPECT_EQ(https(p, "GET", "/v1/health", cert()).status, 200) << "and it goes on answering HTTPS";
}

TEST_F(ServerHttps, AServerWithoutItsWholeCertificateDoesNotStart) {
    struct Case {
        const char* what;
        std::vector<std::string> flags;
    };
    // The last case names a file that exists and is valid PEM but holds no certificate, so finding
    // the file is not enough to start.
    const Case cases[] = {
        {"a certificate without its key", {"--tls-cert", cert()}},
        {"a key without its certificate", {"--tls-key", key()}},
        {"a certificate that is not there", {"--tls-cert", (dir_ / "missing.pem").string(), "--tls-key", key()}},
        {"the key given as the certificate", {"--tls-cert", key(), "--tls-key", key()}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> flags{"--db", db()};
        flags.insert(flags.end(), c.flags.begin(), c.flags.end());
        // Made anew on each turn and destroyed at its end, so the cases can share one database
        // path.
        ServerProcess s(flags);
        EXPECT_FALSE(s.ok()) << c.what << ": it listened, in the clear or with half a certificate";
    }
}

} // namespace
