#include "server/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/InputScript.h"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define VELLORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELLORA_ADDRESS_SANITIZER
#define VELLORA_ADDRESS_SANITIZER 0
#endif

namespace server {

namespace fs = std::filesystem;

namespace {

// The most a job may be on the pipe: the request body's own limit is far below.
constexpr size_t kMaxJobBytes = 1u << 20;

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

const char* verdictWord(host::Verdict v) {
    switch (v) {
    case host::Verdict::Won: return "won";
    case host::Verdict::Lost: return "lost";
    case host::Verdict::Refused: return "refused";
    case host::Verdict::Failed: break;
    }
    return "failed";
}

VerifyResult parseVerdict(const std::string& line) {
    VerifyResult r;
    const std::string word = line.substr(0, line.find(' '));
    const std::string reason = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    r.verdict = word == "won" ? host::Verdict::Won
                : word == "lost" ? host::Verdict::Lost
                : word == "refused" ? host::Verdict::Refused
                                    : host::Verdict::Failed;
    r.reason = r.verdict == host::Verdict::Failed && word != "failed" ? "the verifier gave no verdict" : reason;
    return r;
}

} // namespace

Verifier::Verifier(std::string worker, VerifierLimits limits) : worker_(std::move(worker)), limits_(limits) {
    for (unsigned i = 0; i < std::max(1u, limits_.threads); ++i) threads_.emplace_back([this] { work(); });
}

Verifier::~Verifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool Verifier::submit(VerifyJob job, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= limits_.queue) return false;
        queue_.emplace_back(std::move(job), std::move(done));
    }
    wake_.notify_one();
    return true;
}

size_t Verifier::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Verifier::work() {
    for (;;) {
        std::pair<VerifyJob, Done> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Jobs still queued at the end are answered: their clients are waiting.
            if (queue_.empty()) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        next.second(verify(next.first));
    }
}

VerifyResult Verifier::verify(const VerifyJob& job) const {
    VerifyResult failed{host::Verdict::Failed, "the verifier could not start"};
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return failed;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // What the game logs while it plays is no business of the server's log.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string cpu = std::to_string(limits_.cpuSeconds), memory = std::to_string(limits_.memoryBytes);
    std::vector<char*> argv{const_cast<char*>(worker_.c_str()), const_cast<char*>("--verify-worker"),
                            const_cast<char*>(cpu.c_str()), const_cast<char*>(memory.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, worker_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return failed;
    }
    std::ostringstream head;
    head << job.level << ' ' << job.width << ' ' << job.height << ' ' << job.seed << '\n';
    // A worker that dies before reading all of it closes the pipe: no SIGPIPE for the server.
    signal(SIGPIPE, SIG_IGN);
    writeAll(in[1], head.str() + job.script);
    close(in[1]);

    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits_.wallSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (reply.size() < 4096) reply.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) return {host::Verdict::Refused, "the replay took longer than " + std::to_string(limits_.wallSeconds) + " seconds"};
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return {host::Verdict::Refused, "the replay used more than its " + cpu + " seconds of CPU time"};
    const size_t eol = reply.find('\n');
    if (!WIFEXITED(status) || eol == std::string::npos) {
        // Out of memory shows as an abort (std::bad_alloc) or a failed allocation in SDL.
        return {host::Verdict::Refused, "the replay could not be played within its bounds"};
    }
    return parseVerdict(reply.substr(0, eol));
}

int runVerifyWorker(int argc, char** argv) {
    if (argc < 4) return 2;
    // The limits come first, before anything of the job is read.
    const unsigned long cpu = std::strtoul(argv[2], nullptr, 10);
    const unsigned long long memory = std::strtoull(argv[3], nullptr, 10);
    rlimit cpuLimit{cpu, cpu + 1};
    rlimit noCore{0, 0};
    if (setrlimit(RLIMIT_CPU, &cpuLimit) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0) return 1;
    // The address sanitizer reserves terabytes of address space for its shadow: a sanitized
    // build (the tests' own) plays without the memory bound.
#if !VELLORA_ADDRESS_SANITIZER
    rlimit memoryLimit{memory, memory};
    if (setrlimit(RLIMIT_AS, &memoryLimit) != 0) return 1;
#else
    (void)memory;
#endif

    std::string job;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        job.append(buffer, static_cast<size_t>(n));
        if (job.size() > kMaxJobBytes) break;
    }
    auto say = [](host::Verdict v, const std::string& reason) {
        std::string line = std::string(verdictWord(v)) + (reason.empty() ? "" : " " + reason);
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return 0;
    };
    if (job.size() > kMaxJobBytes) return say(host::Verdict::Refused, "the script is too long");
    host::LevelClaim claim;
    {
        std::istringstream head(job.substr(0, job.find('\n')));
        if (job.find('\n') == std::string::npos || !(head >> claim.level >> claim.width >> claim.height >> claim.seed))
            return say(host::Verdict::Failed, "the job could not be read");
    }
    std::string error;
    if (!host::parseInputScript(job.substr(job.find('\n') + 1), "script", claim.events, error))
        return say(host::Verdict::Refused, error);
    const host::ReplayBounds bounds;
    if (std::string problem = host::claimProblem(claim, bounds); !problem.empty())
        return say(host::Verdict::Refused, problem);

    std::string pattern = (fs::temp_directory_path() / "vellora-verify-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return say(host::Verdict::Failed, "no temporary folder");
    const host::ReplayOutcome outcome = host::replayLevel(claim, bounds, pattern);
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return say(outcome.verdict, outcome.reason);
}

} // namespace server
