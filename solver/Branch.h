#pragma once
// A branch of the search: a fork of this process, a complete copy of the game, that plays on
// and sends back one line of text through a pipe.
#include <functional>
#include <string>
#include <vector>

namespace solver {

struct BranchReply {
    bool ok = false;       // false: the branch died without a reply (a crash: signal)
    int signal = 0;        // the signal that ended it, when it crashed
    bool timedOut = false; // runBranchTree only: the time limit ended it
    std::string text;      // the reply line
};

// Runs body in a forked copy of the process and waits for its reply. The copy never returns
// from here: it exits without running destructors or exit handlers, which belong to us, and
// it dies with the process that forked it, so no branch plays on for a parent that is gone.
BranchReply runBranch(const std::function<std::string()>& body);

// A branch started without waiting for it: several may run side by side, each answering
// on its own pipe. finishBranch waits for its reply; every started branch must be finished.
struct PendingBranch {
    int pid = -1;
    int fd = -1;
};
PendingBranch startBranch(const std::function<std::string()>& body);
// A branch that runs a program (args[0] its path): what the program prints on its standard
// output is the reply, and it dies with the process that started it as any branch does.
PendingBranch startProgram(const std::vector<std::string>& args);
BranchReply finishBranch(PendingBranch& branch);

// runBranch for a whole search: the copy and every branch it forks form a process group of
// their own, which is killed when seconds have passed without a reply. On return no process of
// the group is left, running or unreaped; call adoptOrphans() first so that branches whose
// parent died are handed to us to reap.
BranchReply runBranchTree(const std::function<std::string()>& body, double seconds);

// Makes this process the reaper of its descendants' orphans (Linux: a child subreaper).
void adoptOrphans();

} // namespace solver
