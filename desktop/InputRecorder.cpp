#include "desktop/InputRecorder.h"

#include "engine/base/Log.h"

namespace desktop {

InputRecorder::~InputRecorder() { close(); }

bool InputRecorder::open(const std::string& path, int width, int height) {
    close();
    file_ = std::fopen(path.c_str(), "we");
    if (!file_)
        return false;
    path_ = path;
    std::fprintf(file_, "# Vellora input, recorded in a %dx%d window; replay with --headless --size %dx%d --input\n",
                 width, height, width, height);
    std::fflush(file_);
    return true;
}

void InputRecorder::add(const InputEvent& e) {
    if (!file_)
        return;
    std::string line = formatInputEvent(e) + "\n";
    if (std::fputs(line.c_str(), file_) < 0 || std::fflush(file_) != 0)
        engine::logOnce("record: cannot write " + path_);
}

void InputRecorder::close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

} // namespace desktop
