#pragma once
// Running the built program from a test: a fresh folder for its files, the run itself with
// its output thrown away, and its dump read back.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

namespace cli_test {

// An empty folder of its own under the temporary folder, named prefix-pid-n.
inline std::filesystem::path freshDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs args[0] with args and extra environment, stdout and stderr to /dev/null; its exit code,
// or -1 when it could not run or did not exit.
inline int runProgram(const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Parses the dump file into dump; a missing or broken file leaves it in error.
inline void readDump(const std::filesystem::path& file, rapidjson::Document& dump) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    dump.Parse(text.str().c_str());
}

} // namespace cli_test
