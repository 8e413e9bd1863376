// Test support for the analytics path run for real: child processes (the game, the collector) started
// without a shell and stopped by their pid, a self-signed certificate for 127.0.0.1 made at test time,
// and small readers of the game's queue and the collector's store. Test code only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace analytics_test {

namespace fs = std::filesystem;

// A child process with stdout and stderr in files; killed (SIGKILL) if still running when destroyed.
class Child {
  public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
        Start(argv, out, err);
    }
    ~Child() { Kill(SIGKILL); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Start(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid = -1;
        return pid > 0;
    }
    // Sends the signal and waits for the process; its exit status (-1 when there was none).
    int Kill(int signal) {
        if (pid <= 0) return -1;
        ::kill(pid, signal);
        return Wait();
    }
    int Wait() {
        if (pid <= 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    bool Running() const { return pid > 0; }
    pid_t Pid() const { return pid; }

  private:
    pid_t pid = -1;
};

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits until `file` holds a line matching `pattern`; the first capture group of the last match.
inline std::optional<std::string> WaitForLine(const fs::path& file, const std::string& pattern,
                                              double seconds) {
    const std::regex re(pattern);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::smatch m;
        const std::string text = ReadFile(file);
        if (std::regex_search(text, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// A self-signed certificate for 127.0.0.1 (also its own CA) and its key, made with openssl.
struct Certificate {
    fs::path cert, key;
};
inline std::optional<Certificate> MakeCertificate(const fs::path& dir, const std::string& name = "server") {
    Certificate c{dir / (name + ".pem"), dir / (name + "-key.pem")};
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        c.key.string() + "' -out '" + c.cert.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return c;
}

// The collector as a child, on a given port (0: a free one, read from its first line).
class Collector {
  public:
    bool Start(const fs::path& dir, const std::vector<std::string>& storeArgs, const Certificate* cert,
               int port = 0) {
        log = dir / "collector.log";
        std::vector<std::string> argv = {MUSTER_COLLECTOR_PATH, "--listen",
                                         "127.0.0.1:" + std::to_string(port)};
        argv.insert(argv.end(), storeArgs.begin(), storeArgs.end());
        if (cert != nullptr)
            argv.insert(argv.end(), {"--cert", cert->cert.string(), "--key", cert->key.string()});
        const size_t before = ReadFile(log).size();
        if (!child.Start(argv, log, dir / "collector.err")) return false;
        // Only lines written by this start count.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::regex re("listening on https?://127\\.0\\.0\\.1:([0-9]+)");
        while (std::chrono::steady_clock::now() < until) {
            const std::string text = ReadFile(log);
            std::smatch m;
            const std::string fresh = text.size() > before ? text.substr(before) : "";
            if (std::regex_search(fresh, m, re)) {
                boundPort = std::stoi(m[1].str());
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Stop() { child.Kill(SIGTERM); }
    bool Running() const { return child.Running(); }
    int Port() const { return boundPort; }
    std::string BatchUrl(bool https) const {
        return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(boundPort) +
               "/v1/batch";
    }
    fs::path log;

  private:
    Child child;
    int boundPort = 0;
};

// Rows of one SQL query on a database file, each column as text.
inline std::vector<std::vector<std::string>> Query(const fs::path& file, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* t = sqlite3_column_text(s, i);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// Sets a stored setting of a data folder through the game's own settings command.
inline bool SetSetting(const fs::path& dataDir, const std::string& key, const std::string& type,
                       const std::string& value) {
    Child c({MUSTER_BINARY_PATH, "--data-dir", dataDir.string(), "settings", "set", key, type, value},
            dataDir.parent_path() / "settings.out", dataDir.parent_path() / "settings.err");
    const int status = c.Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace analytics_test
