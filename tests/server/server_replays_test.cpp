// Every committed solution, sent as a win as it stands, is proven by the server's verifier;
// its twin with the last tap moved out of its window is refused. Claims for another level,
// another size or past the bounds are refused too.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ServerProcess.h"
#include "server/Verifier.h"

namespace {

namespace fs = std::filesystem;
using server_test::readText;


// A committed solution with what its file says about it. The size stays 1280x720 and loses stays
// -1 when the script has no such header.
struct Replay {
    fs::path file;
    int level = 0, width = 1280, height = 720;
    std::string script;
    long loses = -1; // the "# Loses:" frame
};

Replay load(const fs::path& file) {
    Replay r;
    r.file = file;
    // The level is the file's name, so both "030.txt" and "2560x1080/030.txt" are level 30. The
    // folder is not read for the size, which comes from the "# Size:" line.
    r.level = std::stoi(file.stem().string());
    r.script = readText(file);
    std::smatch m;
    if (std::regex_search(r.script, m, std::regex("# Size: ([0-9]+)x([0-9]+)"))) {
        r.width = std::stoi(m[1]);
        r.height = std::stoi(m[2]);
    }
    if (std::regex_search(r.script, m, std::regex("# Loses: ([0-9]+)"))) r.loses = std::stol(m[1]);
    return r;
}

// The last tap moved to the frame the solver tried it at and lost (one frame early without
// one), the events after it with it.
std::string losingTwin(const Replay& r) {
    std::vector<std::string> lines;
    std::istringstream in(r.script);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One past the end means no tap was found. The code below needs a script with at least one "
    // down " line that is not a comment.
    size_t lastDown = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(" down ") != std::string::npos && lines[i][0] != '#') lastDown = i;
    EXPECT_LT(lastDown, lines.size()) << r.file << " has no tap";
    // stol stops at the first space, so "674 down 640 360" gives 674.
    const long frame = std::stol(lines[lastDown]);
    // If the tap is at frame 674 and the header says 670, the shift is -4. Without a header it is
    // -1, giving 673.
    const long shift = r.loses >= 0 ? r.loses - frame : -1;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Later events move by the same amount, so the release keeps its distance from the tap:
        // with -4, "675 up" becomes "671 up". Comments and empty lines are copied unchanged.
        if (i >= lastDown && !lines[i].empty() && lines[i][0] != '#') {
            const size_t space = lines[i].find(' ');
            out += std::to_string(std::stol(lines[i]) + shift) + lines[i].substr(space) + "\n";
        } else {
            out += lines[i] + "\n";
        }
    }
    return out;
}

// The worker the server runs: vellora-verifier, the replays' code linked alone.
server::Verifier& verifier() {
    // Made on first use and shared by every test that calls verify(), so the parameterized tests
    // do not each set up a verifier.
    static server::Verifier v(VELLORA_VERIFIER_BIN, server::VerifierLimits{});
    return v;
}

server::VerifyResult verify(int level, int width, int height, const std::string& script) {
    server::VerifyJob job;
    job.level = level;
    job.width = width;
    job.height = height;
    job.script = script;
    return verifier().verify(job);
}

// Lists the solutions as paths relative to the replays folder, including those in subfolders for
// other screen sizes. Only names of exactly three digits and ".txt" count.
std::vector<std::string> replayFiles() {
    std::vector<std::string> out;
    const fs::path root = fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays";
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (std::regex_match(e.path().filename().string(), std::regex("[0-9]{3}\\.txt")))
            out.push_back(fs::relative(e.path(), root).string());
    // Directory iteration has no fixed order, and sorting keeps the order of the tests the same
    // from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// The parameter is a path below tests/replays, as replayFiles() gives it.
class CommittedReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CommittedReplay, IsAcceptedAndItsLosingTwinRefused) {
    const Replay r = load(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / GetParam());
    const server::VerifyResult won = verify(r.level, r.width, r.height, r.script);
    EXPECT_EQ(won.verdict, host::Verdict::Won) << won.reason;
    const server::VerifyResult lost = verify(r.level, r.width, r.height, losingTwin(r));
    // Lost and not Refused: the twin has to be played and fail in play, not be turned away for its
    // form or bounds.
    EXPECT_EQ(lost.verdict, host::Verdict::Lost) << lost.reason;
    EXPECT_FALSE(lost.reason.empty());
}

// The list is read when the tests are registered, so a newly committed replay is tested without a
// change here.
INSTANTIATE_TEST_SUITE_P(Replays, CommittedReplay, ::testing::ValuesIn(replayFiles()), [](const auto& info) {
    std::string name = info.param;
    // GoogleTest does not take slashes or dots in these names, so "2560x1080/030.txt" becomes
    // "2560x1080_030_txt". The cast is there because isalnum is undefined for negative values.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST(ServerVerifier, RefusesClaimsThatAreNotTheirLevelsWin) {
    const Replay second = load(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / "001.txt");
    const Replay wide = load(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / "2560x1080" / "030.txt");
    struct Case {
        const char* what;
        int level, width, height;
        std::string script;
        host::Verdict verdict;
        const char* reason;
    };
    const Case cases[] = {
        {"another level's solution", 2, 1280, 720, second.script, host::Verdict::Lost, ""},
        {"at another size", 30, 1280, 720, wide.script, host::Verdict::Lost, ""},
        {"a level that does not exist", 68, 1280, 720, second.script, host::Verdict::Refused, "no level 68"},
        {"a negative level", -1, 1280, 720, second.script, host::Verdict::Refused, "no level"},
        {"a screen out of range", 1, 100000, 720, second.script, host::Verdict::Refused, "out of range"},
        {"taps past the last frame allowed", 1, 1280, 720, "36001 down 640 360\n36002 up 640 360\n",
         host::Verdict::Refused, "past frame"},
        {"no input", 1, 1280, 720, "# nothing\n", host::Verdict::Refused, "no input"},
        {"a script that does not parse", 1, 1280, 720, "10 jump 640 360\n", host::Verdict::Refused, "script:1"},
        {"frames going backwards", 1, 1280, 720, "20 down 640 360\n10 up 640 360\n", host::Verdict::Refused, "script:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const server::VerifyResult r = verify(c.level, c.width, c.height, c.script);
        EXPECT_EQ(r.verdict, c.verdict) << r.reason;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    }
    // The wide solution does win at its own size.
    EXPECT_EQ(verify(30, 2560, 1080, wide.script).verdict, host::Verdict::Won);
}

// Files are added one at a time and the lookup repeated after each, so every answer depends on
// what the steps before it left in place.
TEST(ServerVerifier, TheWorkerIsFoundWhereTheServerIsBuiltOrInstalled) {
    const fs::path root = fs::temp_directory_path() / ("vellora-find-verifier-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path bin = root / "usr" / "bin", lib = root / "usr" / "lib" / "vellora-server";
    fs::create_directories(bin);
    fs::create_directories(lib);
    const std::string server = (bin / "vellora-server").string();
    // Getting its own path back is how the caller learns that there is no separate worker.
    EXPECT_EQ(server::findVerifier(server), server) << "none installed: the server plays the wins itself";
    std::ofstream(lib / "vellora-verifier") << "not a program";
    EXPECT_EQ(server::findVerifier(server), server) << "a file that cannot be run is no worker";
    // The file's contents are still not a program: the lookup goes by the permission to run it and
    // does not try it.
    fs::permissions(lib / "vellora-verifier", fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(server::findVerifier(server), (lib / "vellora-verifier").string()) << "as a package installs it";
    std::ofstream(bin / "vellora-verifier") << "";
    fs::permissions(bin / "vellora-verifier", fs::perms::owner_exec, fs::perm_options::add);
    // Both workers exist now, so this also shows that the one beside the server comes before the
    // installed one.
    EXPECT_EQ(server::findVerifier(server), (bin / "vellora-verifier").string()) << "beside it, as a build makes it";
    fs::remove_all(root);
}

TEST(ServerVerifier, AnInstalledWorkerPlaysWithTheResourcesItIsGiven) {
    // Installed as the package installs it: in a folder of its own, far from the game's data.
    const fs::path root = fs::temp_directory_path() / ("vellora-installed-verifier-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "lib" / "vellora-server");
    const fs::path worker = root / "lib" / "vellora-server" / "vellora-verifier";
    fs::copy_file(VELLORA_VERIFIER_BIN, worker);
    // Level and size are left at the job's defaults, which have to suit the solution of level 0
    // used here.
    server::VerifyJob job;
    job.script = readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / "000.txt");
    // The build keeps the data beside its verifier. The copied worker has none near it and must be
    // told this path.
    const std::string resources = (fs::path(VELLORA_VERIFIER_BIN).parent_path() / "Resources").string();
    EXPECT_EQ(server::Verifier(worker.string(), server::VerifierLimits{}, resources).verify(job).verdict,
              host::Verdict::Won);
    // Without the game's data a level is not the one the player played: nothing is proven
    // either way, and the client is told to send it again.
    const server::VerifyResult lost = server::Verifier(worker.string(), server::VerifierLimits{}).verify(job);
    EXPECT_EQ(lost.verdict, host::Verdict::Failed) << lost.reason;
    EXPECT_NE(lost.reason.find("data"), std::string::npos) << lost.reason;
    fs::remove_all(root);
}

TEST(ServerVerifier, AServerWithoutTheGamesDataDoesNotStart) {
    const fs::path root = fs::temp_directory_path() / ("vellora-no-data-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy_file(VELLORA_SERVER_BIN, root / "vellora-server");
    // The variable is removed so that the tester's environment cannot supply the data. The quotes
    // keep paths with spaces whole, and standard error is kept for the check below.
    const std::string run = "env -u VELLORA_RESOURCES '" + (root / "vellora-server").string() + "' --port 0 --db '" +
                            (root / "server.db").string() + "' >/dev/null 2>'" + (root / "said").string() + "'";
    const int status = std::system(run.c_str());
    // Exactly 1: the shell's own 126 or 127 for a program that could not be run would not show
    // that the server refused to start.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(readText(root / "said").find("Resources"), std::string::npos) << readText(root / "said");
    fs::remove_all(root);
}

TEST(ServerVerifier, AReplayPastItsTimeIsStoppedAndRefused) {
    server::VerifierLimits none;
    // With no time allowed, even this winning script is too late, so the refusal can only come
    // from the clock.
    none.wallSeconds = 0;
    // The server's own program serves as the worker here, the same fallback that findVerifier()
    // gives when no worker is installed.
    server::Verifier v(VELLORA_SERVER_BIN, none);
    server::VerifyJob job;
    job.script = readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / "000.txt");
    const server::VerifyResult r = v.verify(job);
    EXPECT_EQ(r.verdict, host::Verdict::Refused) << r.reason;
    EXPECT_NE(r.reason.find("longer than"), std::string::npos) << r.reason;
}

TEST(ServerVerifier, AFullQueueRefusesAtOnceAndEveryQueuedJobIsAnswered) {
    server::VerifierLimits small;
    // One job in play and two waiting, so ten submitted in quick succession cannot all be taken.
    small.threads = 1;
    small.queue = 2;
    // Atomic because the callbacks may run on the verifier's thread. It is declared outside the
    // block so that it outlives the verifier that counts into it.
    std::atomic<int> answered{0};
    int refused = 0;
    {
        // The block ends the verifier's life before the counts are read, so every accepted job
        // must have been answered by the time its destructor returns.
        server::Verifier v(VELLORA_SERVER_BIN, small);
        server::VerifyJob job;
        job.level = 0;
        job.script = readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / "000.txt");
        for (int i = 0; i < 10; ++i)
            if (!v.submit(job, [&](const server::VerifyResult&) { ++answered; })) ++refused;
    }
    EXPECT_GT(refused, 0);
    // Each job is either refused or answered once. A job dropped at shutdown would make the sum
    // smaller, and a callback for a refused one would make it larger.
    EXPECT_EQ(answered + refused, 10);
}

} // namespace
