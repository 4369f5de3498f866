#include "desktop/InputRecorder.h"

#include "engine/base/Log.h"

namespace desktop {

namespace {
// A word of a shell command, quoted only when it needs to be.
std::string shellWord(const std::string& w) {
    if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%") ==
                          std::string::npos)
        return w;
    std::string q = "'";
    for (char c : w)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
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

InputRecorder::~InputRecorder() { close(); }

bool InputRecorder::open(const host::Options& options, const std::string& dataDir) {
    close();
    file_ = std::fopen(options.recordFile.c_str(), "we");
    if (!file_)
        return false;
    path_ = options.recordFile;
    replay_ = replayCommand(options);
    write("# Vellora input, recorded in a " + std::to_string(options.width) + "x" + std::to_string(options.height) +
          " window\n# replay: " + replay_ + " --frames N\n# The play started from the progress saved in " +
          shellWord(dataDir) + "; replay it with a copy of that folder as --data-dir.\n");
    return true;
}

void InputRecorder::add(const host::InputEvent& e) {
    if (file_)
        write(host::formatInputEvent(e) + "\n");
}

void InputRecorder::finish(unsigned long frames) {
    if (!file_)
        return;
    write("# The play ran " + std::to_string(frames) + " frames: " + replay_ + " --frames " + std::to_string(frames) +
          "\n");
    close();
}

void InputRecorder::write(const std::string& text) {
    // Flushed line by line: what was played is on disk even if the program dies.
    if (std::fputs(text.c_str(), file_) < 0 || std::fflush(file_) != 0)
        engine::logOnce("record: cannot write " + path_);
}

void InputRecorder::close() {
    if (file_ && std::fclose(file_) != 0)
        engine::logOnce("record: cannot write " + path_);
    file_ = nullptr;
}

} // namespace desktop
