#pragma once
// A branch of the search: a fork of this process, a complete copy of the game, that plays on
// and sends back one line of text through a pipe.
#include <functional>
#include <string>

namespace solver {

struct BranchReply {
    bool ok = false;     // false: the branch died without a reply (a crash: signal)
    int signal = 0;      // the signal that ended it, when it crashed
    std::string text;    // the reply line
};

// Runs body in a forked copy of the process and waits for its reply. The copy never returns
// from here: it exits without running destructors or exit handlers, which belong to us.
BranchReply runBranch(const std::function<std::string()>& body);

} // namespace solver
