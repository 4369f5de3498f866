// The program's command line: the input is split at zero bytes into arguments. Any
// arguments parse to a run, the help, or one line saying what is wrong.
#include <cstdint>
#include <string>
#include <vector>

#include "host/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"vellora"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    if (!cur.empty()) args.push_back(cur);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    host::Options options;
    std::string error;
    auto result = host::parseOptions(static_cast<int>(args.size()), argv.data(), options, error);
    if (result == host::ParseResult::Error && error.empty()) __builtin_trap();
    if (result == host::ParseResult::Run &&
        (options.width < 1 || options.height < 1 || options.width > 16384 || options.height > 16384))
        __builtin_trap();
    return 0;
}
