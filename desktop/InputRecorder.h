#pragma once
// --record: writes the input of a window play as an input script, line by line, so that
// the play can be replayed headless (and a crash keeps what was played so far). The file
// says how to replay it: the flags that shaped the run, and at the end the frames played.
// A recording that cannot be written whole (a full disk) is removed, not left cut off.
#include <string>

#include "host/InputScript.h"
#include "host/Options.h"

namespace desktop {

class InputRecorder {
public:
    InputRecorder() = default;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;
    ~InputRecorder();
    // Makes the file, before the window opens; false with why (a pipe there, a folder that
    // cannot be written).
    bool create(const std::string& path, std::string& why);
    // Writes the header once the run's size is known. dataDir: the folder whose saved
    // progress the run starts from.
    void start(const host::Options& options, const std::string& dataDir);
    bool isOpen() const { return fd_ >= 0; }
    void add(const host::InputEvent& e);
    // Ends the file with the number of frames the play ran, which the replay needs.
    void finish(unsigned long frames);
    // Why the recording was lost ("" while it is whole).
    const std::string& failure() const { return failure_; }

private:
    void write(const std::string& text);
    void close();

    int fd_ = -1;
    bool started_ = false;
    bool made_ = false; // the file was not there before
    std::string path_, replay_, failure_;
};

} // namespace desktop
