// The desktop's voice against a speech daemon of the test's own: a small SSIP server on a Unix
// socket in a temporary folder, reached through SPEECHD_ADDRESS as any speech client reaches
// one. Lines reach it in the game's language; a daemon that is missing, that never answers or
// that goes away mid-run leaves the game silent and running, and a line said never waits.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/SpeechDispatcher.h"

// The speech library keeps a copied string when it cannot reach a daemon (a few bytes, once a
// try); the leak checker of the sanitized build is told so, with the whole stack of each
// allocation to tell it by.
extern "C" const char* __lsan_default_suppressions() { return "leak:spd_open2\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

namespace fs = std::filesystem;

// What a daemon does with the client's lines.
enum class Daemon { Answers, NeverAnswers, HangsUpAfterOneLine };

class FakeDaemon {
public:
    FakeDaemon(const fs::path& socket, Daemon how) : how_(how) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << socket;
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeDaemon() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        // A client still connected (a voice left waiting for an answer) is hung up on.
        ::shutdown(client_.load(), SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    // Every command line (in capitals) and every spoken line, in order
    // ("SAY <text>" for the latter).
    std::vector<std::string> heard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    // Waits (a while, at most) until a line that begins so was heard.
    bool waitFor(const std::string& line) {
        for (int i = 0; i < 500; ++i) {
            for (const std::string& h : heard())
                if (h.rfind(line, 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void serve() {
        while (!stop_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            client_ = client;
            if (stop_) ::shutdown(client, SHUT_RDWR);
            talk(client);
            client_ = -1;
            ::close(client);
        }
    }
    void talk(int client) {
        std::string buffer;
        bool data = false;
        int spoken = 0;
        char chunk[512];
        for (;;) {
            const ssize_t n = ::read(client, chunk, sizeof chunk);
            if (n <= 0) return;
            buffer.append(chunk, static_cast<size_t>(n));
            for (size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                std::string reply;
                if (data) {
                    if (line == ".") {
                        data = false;
                        reply = "225-" + std::to_string(++spoken) + "\r\n225 OK MESSAGE QUEUED\r\n";
                    } else {
                        note("SAY " + line);
                    }
                } else {
                    // Commands are read as the daemon reads them, in any case.
                    std::string command = line;
                    for (char& c : command)
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                    note(command);
                    if (command == "SPEAK") {
                        data = true;
                        reply = "230 OK RECEIVING DATA\r\n";
                    } else {
                        reply = "200 OK\r\n";
                    }
                }
                if (how_ == Daemon::NeverAnswers || reply.empty()) continue;
                if (::write(client, reply.data(), reply.size()) < 0) return;
                if (how_ == Daemon::HangsUpAfterOneLine && spoken == 1) return;
            }
        }
    }
    void note(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back(line);
    }

    Daemon how_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> client_{-1};
    std::mutex mutex_;
    std::vector<std::string> heard_;
    std::thread thread_;
};

// What the voice has for the log, waited for a while at most.
std::string noteOf(engine::SpeechOutput& voice) {
    for (int i = 0; i < 500; ++i) {
        if (std::string note = voice.takeNote(); !note.empty()) return note;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

class SpeechDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vellora-speech-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        socket_ = dir_ / "speechd.sock";
        ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_.string()).c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("SPEECHD_ADDRESS");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_, socket_;
};

TEST_F(SpeechDispatcherTest, EachLineReachesTheDaemonInTheGamesLanguageCuttingShortTheOneBefore) {
    FakeDaemon daemon(socket_, Daemon::Answers);
    auto voice = desktop::makeSpeechDispatcherVoice();
    voice->say("Réglages", "fr");
    ASSERT_TRUE(daemon.waitFor("SAY Réglages"));
    voice->say("Vitesse: 100 %", "fr");
    ASSERT_TRUE(daemon.waitFor("SAY Vitesse: 100 %"));
    voice->say("Speed: 100 %", "en");
    ASSERT_TRUE(daemon.waitFor("SAY Speed: 100 %"));
    const std::vector<std::string> heard = daemon.heard();
    auto at = [&](const std::string& line) {
        for (size_t i = 0; i < heard.size(); ++i)
            if (heard[i] == line) return static_cast<long>(i);
        return -1L;
    };
    const long french = at("SET SELF LANGUAGE FR"), english = at("SET SELF LANGUAGE EN");
    ASSERT_GE(french, 0);
    ASSERT_GE(english, 0);
    EXPECT_LT(french, at("SAY Réglages"));
    EXPECT_LT(english, at("SAY Speed: 100 %"));
    EXPECT_GT(english, at("SAY Vitesse: 100 %"));
    // The language is set once for the two French lines, and each line cancels the one before.
    int frenchSets = 0, cancels = 0;
    for (const std::string& line : heard) {
        frenchSets += line == "SET SELF LANGUAGE FR";
        cancels += line == "CANCEL SELF";
    }
    EXPECT_EQ(frenchSets, 1);
    EXPECT_GE(cancels, 3);
}

TEST_F(SpeechDispatcherTest, WithoutADaemonOrWithOneThatFailsTheGameIsSilentAndGoesOn) {
    {
        // Nobody at the address: every line is let go, and the log is told why, once.
        auto voice = desktop::makeSpeechDispatcherVoice();
        for (int i = 0; i < 50; ++i) voice->say("Menu", "en");
        const std::string note = noteOf(*voice);
        EXPECT_NE(note.find("no speech daemon"), std::string::npos) << note;
        EXPECT_EQ(voice->takeNote(), "");
    }
    {
        // A daemon that takes the lines and never answers: the lines said return at once, and
        // the voice's end does not wait for it.
        FakeDaemon daemon(socket_, Daemon::NeverAnswers);
        auto voice = desktop::makeSpeechDispatcherVoice();
        for (int i = 0; i < 50; ++i) voice->say("Level " + std::to_string(i), "en");
        EXPECT_TRUE(daemon.waitFor("SET SELF CLIENT_NAME")) << "reached, and waiting for its answer";
        voice.reset();
    }
    fs::remove(socket_);
    {
        // A daemon that hangs up after the first line: the next lines write to a closed socket,
        // which must not end the process with a broken pipe.
        FakeDaemon daemon(socket_, Daemon::HangsUpAfterOneLine);
        auto voice = desktop::makeSpeechDispatcherVoice();
        voice->say("Menu", "en");
        ASSERT_TRUE(daemon.waitFor("SAY Menu"));
        for (int i = 0; i < 20; ++i) {
            voice->say("Play", "en");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string note = noteOf(*voice);
        EXPECT_NE(note.find("stopped answering"), std::string::npos) << note;
    }
    SUCCEED() << "still running";
}

} // namespace
