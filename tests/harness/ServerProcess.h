// A server binary started for a test (muster-config-server and the like): its output goes to files in
// a folder, Start waits for its "listening on HOST:PORT" line, Stop sends a signal and reaps it.
// Test code only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace harness {

class ServerProcess {
  public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(SIGKILL); }

    // Starts `argv` (argv[0] the binary) with stdout and stderr in `folder`; true once it printed its
    // listening line (the port is then in port()), false when it exited or stayed silent for 10 s.
    bool Start(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
        outFile = folder / "server-stdout.txt";
        errFile = folder / "server-stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = Read(outFile);
            const size_t at = out.find("listening on ");
            const size_t end = out.find('\n', at);
            if (at != std::string::npos && end != std::string::npos) {
                const std::string address = out.substr(at + 13, end - at - 13);
                listenPort = std::stoi(address.substr(address.rfind(':') + 1));
                return true;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exitStatus = status;
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Sends `signal` and waits for the exit; the wait status (-1 when it was not running).
    int Stop(int signal = SIGTERM) {
        if (pid <= 0) return exitStatus;
        ::kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        exitStatus = status;
        return status;
    }

    int port() const { return listenPort; }
    bool running() const { return pid > 0; }
    std::string Stderr() const { return Read(errFile); }
    std::string Stdout() const { return Read(outFile); }

    // Lines of its log holding `fragment`.
    int CountLogLines(const std::string& fragment) const {
        std::istringstream lines(Stderr());
        std::string line;
        int count = 0;
        while (std::getline(lines, line))
            if (line.find(fragment) != std::string::npos) ++count;
        return count;
    }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    pid_t pid = -1;
    int exitStatus = -1;
    int listenPort = 0;
    std::filesystem::path outFile, errFile;
};

}  // namespace harness
