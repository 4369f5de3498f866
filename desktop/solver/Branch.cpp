/*
 * Forks the process, runs a function in the copy and carries the string it returns back over a
 * pipe. The parent drains the pipe, then reaps the child and reads from its exit status whether it
 * finished or crashed. If the pipe or the fork fails, the reply keeps its defaults: not ok, signal
 * 0.
 */
#include "desktop/solver/Branch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace solver {

namespace {
void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}
} // namespace

BranchReply runBranch(const std::function<std::string()>& body) {
    BranchReply reply;
    int fds[2];
    if (::pipe(fds) != 0) return reply;
    // Buffered output would be written twice, once by each copy.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return reply;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Only the first process speaks on the standard output; the game's own lines would
        // come once per branch.
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            ::dup2(null, 1);
            ::close(null);
        }
        const std::string text = body();
        writeAll(fds[1], text);
        ::close(fds[1]);
        // _exit does not flush stdio, so anything still buffered here would be lost.
        std::fflush(stderr);
        ::_exit(0);
    }
    ::close(fds[1]);
    // read returns 0 only once every write end is closed, so the parent closes its own first.
    // Waiting before reading could deadlock: a child blocked on a full pipe never exits.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    reply.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status)) reply.signal = WTERMSIG(status);
    return reply;
}

} // namespace solver
