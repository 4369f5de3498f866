#pragma once
// --record: writes the input of a window play as an input script, line by line, so that
// the play can be replayed headless (and a crash keeps what was played so far). The file
// says how to replay it: the flags that shaped the run, and at the end the frames played.
#include <cstdio>
#include <string>

#include "host/InputScript.h"
#include "host/Options.h"

namespace desktop {

class InputRecorder {
public:
    ~InputRecorder();
    // dataDir: the folder whose saved progress the run starts from.
    bool open(const host::Options& options, const std::string& dataDir);
    bool isOpen() const { return file_ != nullptr; }
    void add(const host::InputEvent& e);
    // Ends the file with the number of frames the play ran, which the replay needs.
    void finish(unsigned long frames);
    void close();

private:
    void write(const std::string& text);

    std::FILE* file_ = nullptr;
    std::string path_, replay_;
};

} // namespace desktop
