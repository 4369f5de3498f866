#include "desktop/SpeechDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <pthread.h>

#include <libspeechd.h>

#include "engine/base/Log.h"

namespace desktop {

namespace {
// Lines waiting beyond this are old news: the oldest go first.
constexpr size_t kMostWaiting = 8;
// After the daemon could not be reached (or went away), it is tried again no sooner.
constexpr auto kRetryAfter = std::chrono::seconds(10);

class DispatcherVoice : public engine::SpeechOutput {
public:
    DispatcherVoice() : worker_([this] { run(); }) {}
    ~DispatcherVoice() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    void say(const std::string& text, const std::string& language) override {
        std::string note;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            note.swap(note_);
            if (waiting_.size() >= kMostWaiting) waiting_.pop_front();
            waiting_.emplace_back(text, language);
        }
        wake_.notify_one();
        if (!note.empty()) engine::logOnce(note);
    }

private:
    void run() {
        // A daemon that goes away mid-line must not end the game: its socket's broken pipe is
        // a failed write on this thread, not a signal.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        SPDConnection* connection = nullptr;
        std::chrono::steady_clock::time_point failedAt{};
        bool failed = false;
        std::string language;
        for (;;) {
            std::deque<std::pair<std::string, std::string>> lines;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
                if (stop_) break;
                lines.swap(waiting_);
            }
            if (!connection && (!failed || std::chrono::steady_clock::now() - failedAt >= kRetryAfter)) {
                std::string error;
                connection = open(error);
                if (!connection)
                    tell("speech: no speech daemon to speak through (" + error + "); the game stays silent");
                failed = connection == nullptr;
                if (failed) failedAt = std::chrono::steady_clock::now();
                language.clear();
            }
            if (!connection) continue; // silent: nobody to speak through
            // What was being said is behind the player now.
            bool ok = spd_cancel(connection) == 0;
            for (const auto& [text, lang] : lines) {
                if (!ok) break;
                if (lang != language && spd_set_language(connection, lang.c_str()) == 0) language = lang;
                ok = spd_say(connection, SPD_TEXT, text.c_str()) >= 0;
            }
            if (!ok) {
                tell("speech: the speech daemon stopped answering; the game is silent until it is back");
                spd_close(connection);
                connection = nullptr;
                failed = true;
                failedAt = std::chrono::steady_clock::now();
                drainBrokenPipe();
            }
        }
        if (connection) spd_close(connection);
    }

    // The log is the main thread's: what this thread has to say waits for the next line said.
    void tell(std::string note) {
        std::lock_guard<std::mutex> lock(mutex_);
        note_ = std::move(note);
    }

    static SPDConnection* open(std::string& why) {
        // An address given is used as it stands; the user's own daemon is started if need be.
        const bool given = std::getenv("SPEECHD_ADDRESS") != nullptr;
        char* error = nullptr;
        SPDConnection* c = spd_open2("vellora", "main", nullptr, SPD_MODE_SINGLE, nullptr, given ? 0 : 1, &error);
        if (!c) why = error ? error : "speech-dispatcher is not running";
        std::free(error);
        drainBrokenPipe();
        return c;
    }

    // A SIGPIPE held back on this thread is taken, so that it is never delivered later.
    static void drainBrokenPipe() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, std::string>> waiting_;
    bool stop_ = false;
    std::string note_;
    std::thread worker_; // last: it starts once everything above is made
};
} // namespace

std::unique_ptr<engine::SpeechOutput> makeSpeechDispatcherVoice() { return std::make_unique<DispatcherVoice>(); }

} // namespace desktop
