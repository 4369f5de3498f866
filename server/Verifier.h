#pragma once
// Proving wins: a bounded number of verifier threads, a bounded queue before them, and every
// replay played by a worker process of its own (the game's code runs on singletons, one
// level at a time in a process), limited in CPU time, memory and wall time. A full queue
// refuses at once, so a burst of wins is answered 429 rather than left to wait.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/LevelReplay.h"

namespace server {

struct VerifyJob {
    int level = 0, width = 1280, height = 720;
    uint64_t seed = 1;
    std::string script; // the input script's text, as sent
};

struct VerifyResult {
    host::Verdict verdict = host::Verdict::Failed;
    std::string reason;
};

struct VerifierLimits {
    unsigned threads = 2;
    size_t queue = 64;
    unsigned cpuSeconds = 20;           // CPU time a replay may use
    uint64_t memoryBytes = 1ull << 30; // address space of a worker
    unsigned wallSeconds = 60;          // however the machine is loaded
};

class Verifier {
public:
    // worker: the program that plays a replay when started with --verify-worker (this server,
    // or vellora-verifier, the same code linked alone); resources: the game's Resources folder
    // for it, where it would not find it from where it is installed ("": its own search).
    Verifier(std::string worker, VerifierLimits limits, std::string resources = "");
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    using Done = std::function<void(const VerifyResult&)>;
    // Queues a job; done is called on a verifier thread when it is played. False when the
    // queue is full (nothing is queued).
    bool submit(VerifyJob job, Done done);
    // Plays one job on the calling thread.
    VerifyResult verify(const VerifyJob& job);
    size_t queued() const;

private:
    void work();
    // A worker process, ready for jobs: its pipes in and out.
    struct Zygote {
        pid_t pid = -1;
        int in = -1, out = -1;
    };
    Zygote spawn() const;
    void retire(Zygote& z) const;

    std::string worker_;
    VerifierLimits limits_;
    std::string resources_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<VerifyJob, Done>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::mutex zygoteMutex_;
    std::vector<Zygote> zygotes_; // idle ones
};

// The worker's side (vellora-server --verify-worker CPU_SECONDS MEMORY_BYTES WALL_SECONDS
// [RESOURCES], or vellora-verifier with the same arguments):
// reads jobs from standard input ("BYTES\n" and the job), plays each in a copy of itself
// within the bounds, and writes each verdict on standard output, a line each. Returns the exit
// status once the input ends.
int runVerifyWorker(int argc, char** argv);

// The worker for a server installed at server (its own path): vellora-verifier beside it (a
// build folder) or in ../lib/vellora-server (an install), else the server itself.
std::string findVerifier(const std::string& server);

} // namespace server
