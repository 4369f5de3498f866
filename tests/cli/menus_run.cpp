#include "menus_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace menus_cli {

namespace {
std::filesystem::path freshDir() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("vellora-menus-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

int runProgram(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

MenuResult runMenu(const MenuRun& run) {
    const auto dir = freshDir();
    std::vector<std::string> args{VELLORA_BIN,  "--headless",
                                  "--frames",   std::to_string(run.frames),
                                  "--data-dir", (dir / "data").string(),
                                  "--dump",     (dir / "dump.json").string()};
    if (run.menu) args.push_back("--menu");
    for (const auto& p : run.prefs) {
        args.push_back("--pref");
        args.push_back(p);
    }
    if (!run.script.empty()) {
        std::ofstream(dir / "input.txt") << run.script;
        args.push_back("--input");
        args.push_back((dir / "input.txt").string());
    }
    MenuResult result;
    result.exitCode = runProgram(args, run.env);
    std::ifstream in(dir / "dump.json");
    std::stringstream text;
    text << in.rdbuf();
    result.dump.Parse(text.str().c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}

const rapidjson::Value* MenuResult::menu() const {
    if (!dump.IsObject() || !dump.HasMember("game") || !dump["game"].IsObject()) return nullptr;
    const auto& game = dump["game"];
    if (!game.HasMember("menu") || !game["menu"].IsObject()) return nullptr;
    return &game["menu"];
}

int MenuResult::circleState(int level) const {
    const rapidjson::Value* m = menu();
    if (!m || !m->HasMember("circles")) return -1;
    for (const auto& c : (*m)["circles"].GetArray())
        if (c["level"].GetInt() == level) return c["state"].GetInt();
    return -1;
}

} // namespace menus_cli

namespace menus_cli {

int MenuResult::gameInt(const char* name) const {
    if (!dump.IsObject() || !dump.HasMember("game")) return -1;
    const auto& game = dump["game"];
    if (!game.HasMember(name) || !game[name].IsInt()) return -1;
    return game[name].GetInt();
}

std::vector<const rapidjson::Value*> MenuResult::events(const std::string& service, const std::string& call) const {
    std::vector<const rapidjson::Value*> out;
    if (!dump.IsObject() || !dump.HasMember("events") || !dump["events"].IsArray()) return out;
    for (const auto& e : dump["events"].GetArray())
        if (e["service"].GetString() == service && e["call"].GetString() == call) out.push_back(&e);
    return out;
}

} // namespace menus_cli
