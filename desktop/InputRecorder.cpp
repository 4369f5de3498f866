#include "desktop/InputRecorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/OutputFile.h"
#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"

namespace desktop {

namespace {
// A word of a shell command, quoted only when it needs to be.
std::string shellWord(const std::string& w) {
    if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%") ==
                          std::string::npos)
        return w;
    bool control = false;
    for (char c : w) control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    if (!control) {
        std::string q = "'";
        for (char c : w)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
    // A line break in a word would end the script's comment line: $'...' keeps it on one.
    std::string q = "$'";
    for (char c : w) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            q += "\\x";
            q += hex[u >> 4];
            q += hex[u & 15];
        } else {
            q += c;
        }
    }
    return q + "'";
}

// The headless command that replays the recording of a run with these options.
std::string replayCommand(const host::Options& o) {
    // Everything that decides what the game does with the same input: the screen, the
    // random engine and where the game starts.
    std::string cmd = "vellora --headless --size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                      " --seed " + std::to_string(o.seed);
    if (o.launch.level >= 0)
        cmd += " --level " + std::to_string(o.launch.level);
    if (o.launch.menu)
        cmd += " --menu";
    for (const auto& [key, value] : o.launch.prefs)
        cmd += " --pref " + shellWord(key + "=" + value);
    return cmd + " --input " + shellWord(o.recordFile);
}
} // namespace

InputRecorder::~InputRecorder() {
    // Made for a play that never started (no display, a second copy): nothing to keep.
    if (fd_ >= 0 && !started_ && made_) ::unlink(path_.c_str());
    close();
}

bool InputRecorder::create(const std::string& path, std::string& why) {
    close();
    if (std::string problem = host::outputProblem(path); !problem.empty()) {
        why = problem;
        return false;
    }
    // Never waiting on a pipe put there since the check, never a terminal; only a file.
    // An old recording there is only cut when the play starts.
    std::error_code ec;
    made_ = !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = std::string("cannot be made (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "is not a file";
        return false;
    }
    fd_ = fd;
    path_ = path;
    started_ = false;
    failure_.clear();
    return true;
}

void InputRecorder::start(const host::Options& options, const std::string& dataDir) {
    started_ = true;
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
        failure_ = std::string(std::strerror(errno)) + "; nothing is recorded";
        engine::log("record: cannot write " + engine::shownPath(path_) + " (" + failure_ + ")");
        close();
        return;
    }
    replay_ = replayCommand(options);
    write("# Vellora input, recorded in a " + std::to_string(options.width) + "x" + std::to_string(options.height) +
          " window\n# replay: " + replay_ + " --frames N\n# The play started from the progress saved in " +
          shellWord(dataDir) + "; replay it with a copy of that folder as --data-dir.\n");
}

void InputRecorder::add(const host::InputEvent& e) { write(host::formatInputEvent(e) + "\n"); }

void InputRecorder::finish(unsigned long frames) {
    write("# The play ran " + std::to_string(frames) + " frames: " + replay_ + " --frames " + std::to_string(frames) +
          "\n");
    close();
}

void InputRecorder::write(const std::string& text) {
    if (fd_ < 0) return;
    // Line by line, straight to the system: what was played is on disk even if the program dies.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A recording with lines missing would replay another play: it goes whole.
            failure_ = std::string(n < 0 ? std::strerror(errno) : "nothing written") + "; the recording is removed";
            engine::log("record: cannot write " + engine::shownPath(path_) + " (" + failure_ + ")");
            ::close(fd_);
            fd_ = -1;
            ::unlink(path_.c_str());
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void InputRecorder::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace desktop
