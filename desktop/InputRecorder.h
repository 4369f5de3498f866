#pragma once
// --record: writes the input of a window play as an input script, line by line, so that
// the play can be replayed headless (and a crash keeps what was played so far).
#include <cstdio>
#include <string>

#include "desktop/InputScript.h"

namespace desktop {

class InputRecorder {
public:
    ~InputRecorder();
    bool open(const std::string& path, int width, int height);
    bool isOpen() const { return file_ != nullptr; }
    void add(const InputEvent& e);
    void close();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

} // namespace desktop
