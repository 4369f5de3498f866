#pragma once
// A temporary folder of the harness's own for the files it writes, made on first use and
// removed when the harness exits (libFuzzer ends a timed run with exit(), which runs the
// atexit handlers; a finding aborts and leaves it to look at).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace fuzz_support {

inline std::filesystem::path& workDirSlot() {
    static std::filesystem::path dir;
    return dir;
}

inline std::filesystem::path makeWorkDir(const std::string& name) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("vellora-fuzz-" + name + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    workDirSlot() = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(workDirSlot(), ec);
    });
    return tmpl;
}

} // namespace fuzz_support
