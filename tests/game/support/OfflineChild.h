// Games that tests start as processes stay on this machine, as the in-process games do (OfflineConfig.h):
// KeepOnLoopback() points a data folder's remote configuration and analytics collector at a closed
// loopback port before the game first runs there, and RemoteAddressLines() finds the log lines of a
// request to any other address. A test that runs a server of its own stores its address afterwards.
// Test code only.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "OfflineConfig.h"

extern char** environ;

namespace game_test {

struct LoopbackSetting {
    const char* key;
    const char* value;
};
// Port 9 on loopback: nothing listens, so a request fails at once and never leaves the machine.
inline constexpr LoopbackSetting kLoopbackServices[] = {
    {"CONFIG_URL", OfflineConfig::kUrl},
    {"ANALYTICS_URL", "http://127.0.0.1:9/v1/batch"},
};

// Stores kLoopbackServices in `dataDir` with the game's own settings command (the folder is made if
// needed).
inline ::testing::AssertionResult KeepOnLoopback(const std::filesystem::path& dataDir,
                                                 const std::string& binary = MUSTER_BINARY_PATH) {
    for (const LoopbackSetting& setting : kLoopbackServices) {
        std::vector<std::string> argv = {binary, "--data-dir", dataDir.string(), "settings",
                                         "set",  setting.key,  "string",         setting.value};
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        int status = 0;
        if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return ::testing::AssertionFailure() << "could not store " << setting.key << " in " << dataDir;
    }
    return ::testing::AssertionSuccess();
}

// True for 127.x.x.x, ::1 and localhost: the addresses that stay on this machine.
inline bool IsLoopbackHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.1, not a name that starts like it (127.0.0.1.example.net).
    return host.rfind("127.", 0) == 0 && std::count(host.begin(), host.end(), '.') == 3 &&
           host.find_first_not_of("0123456789.") == std::string::npos;
}

// The host of an address written at `at` (just past "://" or past curl's "resolve host: "), without
// brackets or port.
inline std::string HostAt(const std::string& line, size_t at) {
    if (at < line.size() && line[at] == '[') {
        const size_t close = line.find(']', at);
        return line.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
    }
    const size_t end = line.find_first_of("/:?#\"' );,\t", at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every line of `log` that names a URL or an unresolved host off this machine, one a line ("" when
// there is none): what a game that tried the maker's servers writes.
inline std::string RemoteAddressLines(const std::string& log) {
    std::istringstream lines(log);
    std::string remote;
    for (std::string line; std::getline(lines, line);) {
        bool offMachine = false;
        for (size_t at = line.find("://"); at != std::string::npos && !offMachine;
             at = line.find("://", at + 3)) {
            // Only web addresses are requests: market://, file:///... and the like are not.
            size_t schemeStart = at;
            while (schemeStart > 0 && std::isalpha(static_cast<unsigned char>(line[schemeStart - 1])))
                --schemeStart;
            std::string scheme = line.substr(schemeStart, at - schemeStart);
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (scheme != "http" && scheme != "https") continue;
            if (const std::string host = HostAt(line, at + 3); !host.empty())
                offMachine = !IsLoopbackHost(host);
        }
        const std::string unresolved = "resolve host: ";
        if (const size_t at = line.find(unresolved); at != std::string::npos)
            offMachine = offMachine || !IsLoopbackHost(HostAt(line, at + unresolved.size()));
        if (offMachine) remote += line + "\n";
    }
    return remote;
}

}  // namespace game_test
