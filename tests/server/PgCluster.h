#pragma once
// A PostgreSQL cluster of a test's own, from Debian's packages: initdb and pg_ctl in a
// temporary folder, listening only on a Unix socket there. PostgreSQL refuses to run as
// root, so as root they run as the postgres user (runuser).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace server_test {

class PgCluster {
public:
    static std::string binDir() {
        for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin"})
            if (std::filesystem::exists(std::string(dir) + "/initdb")) return dir;
        return "";
    }
    static bool available() { return !binDir().empty(); }

    // Makes and starts the cluster; ok() says whether it runs.
    PgCluster() {
        namespace fs = std::filesystem;
        static std::atomic<int> counter{0};
        dir_ = (fs::temp_directory_path() /
                ("vellora-pg-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
                   .string();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (geteuid() == 0 && run({"chown", "postgres:postgres", dir_}) != 0) return;
        const std::string bin = binDir();
        if (bin.empty()) return;
        if (run(asPostgres({bin + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-U", "vellora", "-E", "UTF8",
                            "--locale=C", "--no-sync"})) != 0)
            return;
        ok_ = start();
    }
    ~PgCluster() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }

    bool start() {
        return run(asPostgres({binDir() + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/log", "-w", "-o",
                               "-k " + dir_ + " -c listen_addresses='' -c fsync=off", "start"})) == 0;
    }
    bool stop() {
        return run(asPostgres({binDir() + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"})) == 0;
    }
    // A new empty database in the cluster; its address for --db.
    std::string freshDatabase() {
        const std::string name = "t" + std::to_string(databases_++);
        run(asPostgres({binDir() + "/createdb", "-h", dir_, "-U", "vellora", name}));
        return url(name);
    }
    std::string url(const std::string& database) const {
        return "postgresql://vellora@/" + database + "?host=" + dir_;
    }

private:
    static std::vector<std::string> asPostgres(std::vector<std::string> args) {
        if (geteuid() != 0) return args;
        args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
        return args;
    }
    static int run(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // runuser's child must be able to stand in the folder it starts in.
            if (chdir("/") != 0) _exit(126);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_;
    bool ok_ = false;
    int databases_ = 0;
};

} // namespace server_test
