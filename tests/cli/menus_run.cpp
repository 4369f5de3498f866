/*
 * Turns a MenuRun into command-line arguments, runs the program once in a fresh folder, and keeps
 * its exit code and parsed dump. The MenuResult lookups then read only that dump in memory. A
 * missing or broken dump parses to a non-object, so they answer null, -1 or an empty list.
 */
#include "menus_run.h"

#include <fstream>

#include "program_run.h"

namespace menus_cli {

MenuResult runMenu(const MenuRun& run) {
    const auto dir = cli_test::freshDir("vellora-menus-cli");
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
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before the program starts.
        std::ofstream(dir / "input.txt") << run.script;
        args.push_back("--input");
        args.push_back((dir / "input.txt").string());
    }
    MenuResult result;
    result.exitCode = cli_test::runProgram(args, run.env);
    cli_test::readDump(dir / "dump.json", result.dump);
    std::error_code ec;
    // The dump is already in memory by now; with ec, a failed removal does not throw.
    std::filesystem::remove_all(dir, ec);
    return result;
}

const rapidjson::Value* MenuResult::menu() const {
    // RapidJSON's operator[] asserts on a missing member, so each step is checked first.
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
    // The pointers refer into dump, so they must not outlive this result.
    for (const auto& e : dump["events"].GetArray())
        if (e["service"].GetString() == service && e["call"].GetString() == call) out.push_back(&e);
    return out;
}

} // namespace menus_cli
