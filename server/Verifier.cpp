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

#include "engine/core/FileUtils.h"
#include "game/gameplay/PathParser.h"
#include "host/Host.h"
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

Verifier::Verifier(std::string worker, VerifierLimits limits, std::string resources)
    : worker_(std::move(worker)), limits_(limits), resources_(std::move(resources)) {
    for (unsigned i = 0; i < std::max(1u, limits_.threads); ++i) threads_.emplace_back([this] { work(); });
}

Verifier::~Verifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    // An idle worker reads the end of its input and exits.
    for (Zygote& z : zygotes_) retire(z);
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

namespace {

// One line from fd (without its newline) before the deadline; false on a timeout (timedOut
// set), an end of file or an error.
bool readLine(int fd, std::chrono::steady_clock::time_point deadline, std::string& line, bool* timedOut = nullptr) {
    line.clear();
    if (timedOut) *timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            if (timedOut) *timedOut = true;
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && timedOut) *timedOut = true;
        if (ready <= 0) return false;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return true;
        if (line.size() < 4096) line += c;
    }
}

bool readExactly(int fd, std::string& out, size_t n) {
    out.resize(n);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, out.data() + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

std::string say(host::Verdict v, const std::string& reason) {
    std::string line = std::string(verdictWord(v)) + (reason.empty() ? "" : " " + reason);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

// Plays one job ("LEVEL WIDTH HEIGHT SEED\n" and the script) in this process; its verdict line.
std::string playJob(const std::string& job) {
    host::LevelClaim claim;
    const size_t eol = job.find('\n');
    std::istringstream head(job.substr(0, eol));
    if (eol == std::string::npos || !(head >> claim.level >> claim.width >> claim.height >> claim.seed))
        return say(host::Verdict::Failed, "the job could not be read");
    std::string error;
    if (!host::parseInputScript(job.substr(eol + 1), "script", claim.events, error))
        return say(host::Verdict::Refused, error);
    const host::ReplayBounds bounds;
    if (std::string problem = host::claimProblem(claim, bounds); !problem.empty())
        return say(host::Verdict::Refused, problem);
    // The run's data folder is thrown away after: in memory where the machine has it, so that
    // its saves cost no disk.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "vellora-verify-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return say(host::Verdict::Failed, "no temporary folder");
    const host::ReplayOutcome outcome = host::replayLevel(claim, bounds, pattern);
    fs::remove_all(pattern, ec);
    return say(outcome.verdict, outcome.reason);
}

// The verdict of a child playing a job: its line, or what its end says when it has none.
std::string verdictOfChild(pid_t pid, int fd, unsigned wallSeconds, unsigned cpuSeconds) {
    std::string line;
    bool late = false;
    const bool answered = readLine(fd, std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds), line, &late);
    if (!answered) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (answered) return line;
    // Past its time it is refused as late, whether or not it was about to end by itself.
    if (late) return say(host::Verdict::Refused, "the replay took longer than " + std::to_string(wallSeconds) + " seconds");
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return say(host::Verdict::Refused, "the replay used more than its " + std::to_string(cpuSeconds) + " seconds of CPU time");
    // Out of memory shows as an abort (std::bad_alloc) or a failed allocation in SDL.
    return say(host::Verdict::Refused, "the replay could not be played within its bounds");
}

} // namespace

Verifier::Zygote Verifier::spawn() const {
    Zygote z;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return z;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return z;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // What the game logs while it plays is no business of the server's log.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string cpu = std::to_string(limits_.cpuSeconds), memory = std::to_string(limits_.memoryBytes),
                      wall = std::to_string(limits_.wallSeconds);
    std::vector<char*> argv{const_cast<char*>(worker_.c_str()), const_cast<char*>("--verify-worker"),
                            const_cast<char*>(cpu.c_str()), const_cast<char*>(memory.c_str()),
                            const_cast<char*>(wall.c_str())};
    if (!resources_.empty()) argv.push_back(const_cast<char*>(resources_.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&z.pid, worker_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        z.pid = -1;
        return z;
    }
    z.in = in[1];
    z.out = out[0];
    return z;
}

void Verifier::retire(Zygote& z) const {
    if (z.pid <= 0) return;
    close(z.in);
    close(z.out);
    int status = 0;
    while (waitpid(z.pid, &status, 0) < 0 && errno == EINTR) {
    }
    z.pid = -1;
}

VerifyResult Verifier::verify(const VerifyJob& job) {
    Zygote z;
    {
        std::lock_guard lock(zygoteMutex_);
        if (!zygotes_.empty()) {
            z = zygotes_.back();
            zygotes_.pop_back();
        }
    }
    if (z.pid <= 0) z = spawn();
    if (z.pid <= 0) return {host::Verdict::Failed, "the verifier could not start"};
    std::ostringstream head;
    head << job.level << ' ' << job.width << ' ' << job.height << ' ' << job.seed << '\n';
    const std::string body = head.str() + job.script;
    // A worker that dies before reading all of it closes the pipe: no SIGPIPE for the server.
    signal(SIGPIPE, SIG_IGN);
    std::string line;
    const bool ok = writeAll(z.in, std::to_string(body.size()) + "\n" + body) &&
                    readLine(z.out, std::chrono::steady_clock::now() + std::chrono::seconds(limits_.wallSeconds + 10), line);
    if (!ok) {
        // The worker itself is gone or stuck: it makes way for a new one.
        kill(z.pid, SIGKILL);
        retire(z);
        return {host::Verdict::Failed, "the verifier stopped; send the win again"};
    }
    {
        std::lock_guard lock(zygoteMutex_);
        zygotes_.push_back(z);
    }
    return parseVerdict(line);
}

// The worker: loaded once, and for every job a copy of it (fork) plays the job with the
// bounds set, so that no replay starts from what another one left, and none pays for
// starting the program again.
int runVerifyWorker(int argc, char** argv) {
    if (argc < 5) return 2;
    const unsigned long cpu = std::strtoul(argv[2], nullptr, 10);
    const unsigned long long memory = std::strtoull(argv[3], nullptr, 10);
    const unsigned wall = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
    signal(SIGPIPE, SIG_IGN);
    // The game finds its Resources through this when it is not beside the program (the
    // worker alone is installed apart from the game's data); set while no thread runs.
    if (argc >= 6 && argv[5][0]) setenv("VELLORA_RESOURCES", argv[5], 1);
    // What every replay reads the same and never changes is read once, here, and each copy
    // starts with it: the shapes of the tracks (paths.json, parsed).
    const std::string resources = host::findResourceRoot();
    engine::FileUtils::getInstance()->setResourceRoot(resources);
    game::PathParser::getInstance()->pathData("egbug", {1, 1});
    for (;;) {
        std::string header;
        char c = 0;
        while (read(0, &c, 1) == 1 && c != '\n' && header.size() < 20) header += c;
        if (c != '\n' || header.empty()) return 0; // the server closed the pipe: done
        const unsigned long long size = std::strtoull(header.c_str(), nullptr, 10);
        std::string job;
        if (size > kMaxJobBytes || !readExactly(0, job, static_cast<size_t>(size))) return 1;
        // Without the game's pictures and shapes a level is not the level the player played:
        // nothing is proven, either way.
        if (resources.empty()) {
            if (!writeAll(1, say(host::Verdict::Failed, "the game's data (its Resources folder) was not found") + "\n"))
                return 0;
            continue;
        }
        int result[2];
        if (pipe2(result, O_CLOEXEC) != 0) return 1;
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            close(result[0]);
            rlimit cpuLimit{cpu, cpu + 1};
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CPU, &cpuLimit);
            setrlimit(RLIMIT_CORE, &noCore);
            // The address sanitizer reserves terabytes of address space for its shadow: a
            // sanitized build (the tests' own) plays without the memory bound.
#if !VELLORA_ADDRESS_SANITIZER
            rlimit memoryLimit{memory, memory};
            setrlimit(RLIMIT_AS, &memoryLimit);
#else
            (void)memory;
#endif
            const std::string line = playJob(job) + "\n";
            writeAll(result[1], line);
            _exit(0);
        }
        close(result[1]);
        const std::string line = verdictOfChild(pid, result[0], wall, static_cast<unsigned>(cpu)) + "\n";
        close(result[0]);
        if (!writeAll(1, line)) return 0;
    }
}

std::string findVerifier(const std::string& server) {
    std::error_code ec;
    const fs::path dir = fs::path(server).parent_path();
    for (const fs::path& candidate : {dir / "vellora-verifier", dir / ".." / "lib" / "vellora-server" / "vellora-verifier"})
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
    return server;
}

} // namespace server
