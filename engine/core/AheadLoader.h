#pragma once
// Loads files on a helper thread ahead of the frame that needs them, so that decoding a big
// picture or a sound is not paid inside one frame. Only the decoding happens there: what
// the game sees (a texture in the cache, an effect ready to play) is made on the main
// thread when the result is taken, at the frame it always was, so nothing the game does
// depends on the thread's speed. Without threads (a browser build without them) nothing is
// loaded ahead and every take is a miss: the caller loads the file itself, as before.
//
// Off until a host turns it on (setLoadingAhead): a headless run has no frame to spare
// anything for, and the solver forks its runs, which a helper thread would not survive (a
// child has no thread to wait for).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace engine {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kAheadLoaderThreads = false;
#else
inline constexpr bool kAheadLoaderThreads = true;
#endif

namespace detail {
inline std::atomic<bool> gLoadingAhead{false};
} // namespace detail

// Files asked for from now on are loaded ahead (where there are threads).
inline void setLoadingAhead(bool on) { detail::gLoadingAhead = on; }
inline bool loadingAhead() { return kAheadLoaderThreads && detail::gLoadingAhead; }

template <class T>
class AheadLoader {
public:
    // load runs on the helper thread and returns null when it cannot load a file (the
    // caller then loads it itself and says why); release frees what nobody took.
    // At most mostAhead loaded files wait to be taken: big pictures decoded all at once would
    // each be held whole at the same time.
    AheadLoader(std::function<T*(const std::string&)> load, void (*release)(T*), size_t mostAhead = SIZE_MAX)
        : load_(std::move(load)), release_(release), mostAhead_(std::max<size_t>(mostAhead, 1)) {}
    AheadLoader(const AheadLoader&) = delete;
    AheadLoader& operator=(const AheadLoader&) = delete;
    ~AheadLoader() { stop(); }

    // Queues a file (a full path) to be loaded, in the order asked; once only. Nothing
    // while loading ahead is off.
    void request(const std::string& path) {
        if (!loadingAhead() || path.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ || loading_ == path || done_.count(path) ||
                std::find(queue_.begin(), queue_.end(), path) != queue_.end())
                return;
            queue_.push_back(path);
            if (!thread_.joinable())
                thread_ = std::thread([this] {
                    run();
                    // SDL keeps what a thread of its callers' said (an error decoding a file)
                    // until the thread lets it go.
                    SDL_TLSCleanup();
                });
        }
        changed_.notify_all();
    }

    // The loaded file, now the caller's; waits while the thread is on it. Null when it was
    // never asked for, was not begun yet (it leaves the queue: loading it now costs the same
    // as waiting for it), or could not be loaded there.
    T* take(const std::string& path) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (auto q = std::find(queue_.begin(), queue_.end(), path); q != queue_.end()) {
            queue_.erase(q);
            return nullptr;
        }
        changed_.wait(lock, [&] { return loading_ != path; });
        auto it = done_.find(path);
        if (it == done_.end()) return nullptr;
        T* got = it->second;
        done_.erase(it);
        lock.unlock();
        changed_.notify_all(); // room for the next one
        return got;
    }

    // Waits until every file asked for has been loaded, or as many as may wait to be taken
    // (tests, and callers that would rather wait now than in a later frame).
    void waitUntilIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return (queue_.empty() || done_.size() >= mostAhead_) && loading_.empty(); });
    }

    // Drops the queue, waits for the file on the thread, ends the thread and frees what was
    // never taken. Requests after it are ignored.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        for (auto& [path, got] : done_)
            if (got) release_(got);
        done_.clear();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || (!queue_.empty() && done_.size() < mostAhead_); });
            if (stopping_) return;
            loading_ = queue_.front();
            queue_.pop_front();
            const std::string path = loading_;
            lock.unlock();
            T* got = load_(path);
            lock.lock();
            done_[path] = got;
            loading_.clear();
            changed_.notify_all();
        }
    }

    std::function<T*(const std::string&)> load_;
    void (*release_)(T*);
    size_t mostAhead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::string loading_; // the file on the thread now, empty when none
    std::unordered_map<std::string, T*> done_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace engine
