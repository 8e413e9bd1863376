/*
 * Tests the loopback helpers at two levels. The first test feeds single log lines to
 * RemoteAddressLines() and compares the verdict with a table; the second prepares a folder with
 * KeepOnLoopback(), runs the real game on it as a process and passes its whole output through the
 * same filter.
 */
#include "OfflineChild.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns everything the game printed, with stderr merged into stdout. If the shell cannot be
// started the result is empty, so callers need to look for an expected line too. The path stands
// in single quotes and must not contain one.
std::string RunGame(const std::filesystem::path& dataDir) {
    // 80 frames of 0.05 s make 4 s of game time, which is past the loading page's 3 s.
    const std::string command = "SDL_AUDIODRIVER=dummy '" + std::string(MUSTER_BINARY_PATH) +
                                "' --headless --run-mode debug --dt 0.05 --frames 80 --data-dir '" +
                                dataDir.string() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    ::pclose(pipe);
    return output;
}

}  // namespace

// The lines a game writes when it tries a server, as the curl and game texts read.
TEST(OfflineChild, RemoteAddressLinesFindsRequestsOffTheMachineOnly) {
    struct Case {
        const char* line;
        bool remote;
    };
    const Case cases[] = {
        {"[info] vok online :https://config.musterstudio.com/api/tevan/game/config/v1/x/104/prefix", true},
        {"[warning] [analytics] upload failed (Could not resolve host: collector.mustergames.com); retrying",
         true},
        {"[error] net: request to \"https://10.0.0.7:8443/v1/batch\" refused: no", true},
        {"[info] a mirror at http://127.0.0.1.example.net/x", true},
        {"[info] vok online :https://127.0.0.1:9/api/tevan/game/config/v1/x/104/prefix", false},
        {"[warning] [analytics] upload failed (Couldn't connect to server); retrying in 1 s", false},
        {"[info] collector at http://localhost:8080/v1/batch and https://[::1]:9/v1/batch", false},
        {"[info] listening on http://127.0.0.5:41000", false},
        {"[info] read file:///tmp/x.json", false},
        {"[info] [Review] in-app review requested: market://details?id=com.muster.mergebattle", false},
        {"[info] opening HTTPS://example.org/page", true},
        {"[info] vok online : Could not resolve host: localhost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A reported line comes back with a newline added, so the table compares against empty
        // rather than against the line itself.
        EXPECT_EQ(game_test::RemoteAddressLines(c.line) != "", c.remote);
    }
    // Only the lines that name such an address come back, whole.
    EXPECT_EQ(game_test::RemoteAddressLines("[info] a\n[info] at https://example.org/\n[info] b\n"),
              "[info] at https://example.org/\n");
}

// A game on a folder kept on loopback asks the closed port for its configuration and tries no other
// address.
TEST(OfflineChild, AFolderKeptOnLoopbackSendsTheGamesRequestsNowhereElse) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("muster-offline-child-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // Has to run before the game does, since the addresses are read from the settings stored in
    // this folder.
    ASSERT_TRUE(game_test::KeepOnLoopback(folder / "kept"));
    const std::string kept = RunGame(folder / "kept");
    // Shows that the game ran and did make its request; without this, empty output would pass the
    // next check.
    EXPECT_NE(kept.find("vok online :https://127.0.0.1:9/"), std::string::npos) << kept;
    EXPECT_EQ(game_test::RemoteAddressLines(kept), "") << kept;
    std::filesystem::remove_all(folder);
}
