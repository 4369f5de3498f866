#include "desktop/SpeechDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <pthread.h>

#include <libspeechd.h>


namespace desktop {

namespace {
// Lines waiting beyond this are old news: the oldest go first.
constexpr size_t kMostWaiting = 8;
// After the daemon could not be reached (or went away), it is tried again no sooner.
constexpr auto kRetryAfter = std::chrono::seconds(10);

// What the game's thread and the voice's thread share; the voice's thread holds it too, so
// that a thread left behind at the end never reads freed memory.
struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<std::string, std::string>> waiting;
    bool stop = false;
    std::string note; // for the log, which is the game's thread's (takeNote)
};

// A SIGPIPE held back on this thread is taken, so that it is never delivered later.
void drainBrokenPipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
    }
}

SPDConnection* open(std::string& why) {
    // An address given is used as it stands; the user's own daemon is started if need be.
    const bool given = std::getenv("SPEECHD_ADDRESS") != nullptr;
    char* error = nullptr;
    SPDConnection* c = spd_open2("vellora", "main", nullptr, SPD_MODE_SINGLE, nullptr, given ? 0 : 1, &error);
    if (!c) why = error ? error : "speech-dispatcher is not running";
    std::free(error);
    drainBrokenPipe();
    return c;
}

void tell(Shared& shared, std::string note) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.note = std::move(note);
}

void speak(const std::shared_ptr<Shared>& shared) {
    // A daemon that goes away mid-line must not end the game: its socket's broken pipe is a
    // failed write on this thread, not a signal.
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
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stop || !shared->waiting.empty(); });
            if (shared->stop) break;
            lines.swap(shared->waiting);
        }
        if (!connection && (!failed || std::chrono::steady_clock::now() - failedAt >= kRetryAfter)) {
            std::string why;
            connection = open(why);
            failed = connection == nullptr;
            if (failed) {
                failedAt = std::chrono::steady_clock::now();
                tell(*shared, "speech: no speech daemon to speak through (" + why + "); the game stays silent");
            }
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
            tell(*shared, "speech: the speech daemon stopped answering; the game is silent until it is back");
            spd_close(connection);
            connection = nullptr;
            failed = true;
            failedAt = std::chrono::steady_clock::now();
            drainBrokenPipe();
        }
    }
    if (connection) spd_close(connection);
}

class DispatcherVoice : public engine::SpeechOutput {
public:
    DispatcherVoice() : shared_(std::make_shared<Shared>()) {
        std::thread([shared = shared_] { speak(shared); }).detach();
    }
    // The thread is told to end and is not waited for: speech turned off never holds a frame,
    // even while a daemon that does not answer holds the thread.
    ~DispatcherVoice() override {
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->stop = true;
        }
        shared_->wake.notify_one();
    }
    void say(const std::string& text, const std::string& language) override {
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            if (shared_->waiting.size() >= kMostWaiting) shared_->waiting.pop_front();
            shared_->waiting.emplace_back(text, language);
        }
        shared_->wake.notify_one();
    }
    std::string takeNote() override {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        std::string note;
        note.swap(shared_->note);
        return note;
    }

private:
    std::shared_ptr<Shared> shared_;
};
} // namespace

std::unique_ptr<engine::SpeechOutput> makeSpeechDispatcherVoice() { return std::make_unique<DispatcherVoice>(); }

} // namespace desktop
