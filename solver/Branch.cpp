#include "solver/Branch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace solver {

namespace {
// The write end on which this process answers its own parent; -1 in the first process. A
// branch forked from here closes its copy, or the parent would wait on our pipe until every
// branch below us had finished, even after we had died.
int replyFd = -1;

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void runChild(const std::function<std::string()>& body, int fds[2], pid_t parent, bool ownGroup) {
    ::close(fds[0]);
    if (replyFd >= 0) ::close(replyFd);
    replyFd = fds[1];
    if (ownGroup) ::setpgid(0, 0);
    // A branch whose parent is gone has no one to answer: it goes too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // Only the first process speaks on the standard output; the game's own lines would
    // come once per branch.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
        ::dup2(null, 1);
        ::close(null);
    }
    // An exception must not carry this copy up into its parent's code.
    try {
        writeAll(fds[1], body());
    } catch (...) {
        ::_exit(1);
    }
    ::close(fds[1]);
    std::fflush(stderr);
    ::_exit(0);
}

struct Forked {
    pid_t pid = -1;
    int readFd = -1;
};

Forked forkBranch(const std::function<std::string()>& body, bool ownGroup) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    // Buffered output would be written twice, once by each copy.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) runChild(body, fds, parent, ownGroup);
    ::close(fds[1]);
    // Set on both sides, so the group exists before either side relies on it.
    if (ownGroup) ::setpgid(pid, pid);
    return {pid, fds[0]};
}

void reap(pid_t pid, BranchReply& reply) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reply.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status)) reply.signal = WTERMSIG(status);
}
} // namespace

PendingBranch startBranch(const std::function<std::string()>& body) {
    const Forked f = forkBranch(body, false);
    return {f.pid, f.readFd};
}

PendingBranch startProgram(const std::vector<std::string>& args) {
    return startBranch([&args]() -> std::string {
        std::vector<std::string> words = args;
        std::vector<char*> argv;
        for (std::string& a : words) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The program answers on the pipe, as a branch's body would.
        ::dup2(replyFd, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    });
}

BranchReply finishBranch(PendingBranch& branch) {
    BranchReply reply;
    if (branch.pid < 0) return reply;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(branch.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(branch.fd);
    reap(branch.pid, reply);
    branch = {};
    return reply;
}

BranchReply runBranch(const std::function<std::string()>& body) {
    PendingBranch branch = startBranch(body);
    return finishBranch(branch);
}

BranchReply runBranchTree(const std::function<std::string()>& body, double seconds) {
    using Clock = std::chrono::steady_clock;
    BranchReply reply;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const Forked f = forkBranch(body, true);
    if (f.pid < 0) return reply;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            reply.timedOut = true;
            ::kill(-f.pid, SIGKILL);
            break;
        }
        pollfd p{f.readFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(f.readFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(f.readFd);
    // The first process is waited for but left unreaped, so the group's id stays ours while
    // whatever it left behind is killed. Orphans come to us (see adoptOrphans), so waiting on
    // the group ends only when none of it is left.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(f.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    if (!reply.timedOut) {
        reply.ok = info.si_code == CLD_EXITED && info.si_status == 0;
        if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) reply.signal = info.si_status;
    }
    ::kill(-f.pid, SIGKILL);
    for (int status = 0;;) {
        if (::waitpid(-f.pid, &status, 0) >= 0) continue;
        if (errno != EINTR) break;
    }
    return reply;
}

void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

} // namespace solver
