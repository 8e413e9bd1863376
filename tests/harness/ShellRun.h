// Runs a command through the shell and keeps its exit status and what it printed (its stderr too when
// the command ends in 2>&1): for tests that drive a binary or a script from outside.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace testshell {

struct ShellResult {
    int exitCode = -1;  // -1: the command could not start or did not exit by itself
    std::string output;
};

inline ShellResult RunShell(const std::string& command) {
    ShellResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testshell
