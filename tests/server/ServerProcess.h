#pragma once
// The built vellora-server, started by a test on a free loopback port, and a plain HTTP/1.1
// client that sends exactly the bytes it is given: what a hostile client would send too.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace server_test {

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A win's body as the game sends it.
inline std::string winBody(int level, const std::string& script, const std::string& size = "1280x720") {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    w.StartObject();
    w.Key("level");
    w.Int(level);
    w.Key("size");
    w.String(size.c_str());
    w.Key("seed");
    w.Int(1);
    w.Key("script");
    w.String(script.c_str(), static_cast<rapidjson::SizeType>(script.size()));
    w.EndObject();
    return b.GetString();
}

class ServerProcess {
public:
    // Starts the server with these flags (a --db among them) and waits for its first line.
    explicit ServerProcess(std::vector<std::string> flags) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> args{VELLORA_SERVER_BIN, "--port", "0"};
        args.insert(args.end(), flags.begin(), flags.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[256] = "";
        if (in && fgets(line, sizeof line, in)) {
            const std::string text = line;
            const auto colon = text.rfind(':');
            if (text.find("listening on") != std::string::npos && colon != std::string::npos)
                port_ = static_cast<uint16_t>(std::stoi(text.substr(colon + 1)));
        }
        if (in) fclose(in);
    }
    ~ServerProcess() { stop(SIGTERM); }
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // Stops it with the signal; its exit status (-1 when killed by the signal).
    int stop(int signal) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

struct HttpReply {
    int status = 0; // 0: no answer (the connection was closed or timed out)
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// A connected socket to 127.0.0.1:port, with a receive timeout; -1 when it cannot connect.
inline int connectTo(uint16_t port, int timeoutSeconds = 30) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{timeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

inline HttpReply readReply(int fd) {
    std::string all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<size_t>(n));
    }
    HttpReply r;
    const auto end = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    r.status = std::stoi(all.substr(9, 3));
    size_t at = all.find("\r\n") + 2;
    while (at < end) {
        const size_t eol = all.find("\r\n", at);
        const std::string line = all.substr(at, eol - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        at = eol + 2;
    }
    r.body = all.substr(end + 4);
    return r;
}

// Sends raw bytes on a connection of their own and reads the answer to its end.
inline HttpReply rawExchange(uint16_t port, const std::string& raw) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    sendAll(fd, raw);
    HttpReply r = readReply(fd);
    close(fd);
    return r;
}

inline HttpReply call(uint16_t port, const std::string& method, const std::string& path, const std::string& token = "",
                      const std::string& body = "", const std::string& extraHeaders = "") {
    std::string raw = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty()) raw += "Authorization: Bearer " + token + "\r\n";
    if (!body.empty() || method == "POST" || method == "PUT")
        raw += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    raw += extraHeaders + "\r\n" + body;
    return rawExchange(port, raw);
}

} // namespace server_test
