// A deliberate crash of the real binary, and the next real start that reports and clears it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/support/OfflineChild.h"

namespace fs = std::filesystem;

namespace {

struct BinaryRun {
    int status = -1;  // the shell's exit code (128 + signal when the program died of one)
    std::string output;
};

// Goes through the shell for the variables and the 2>&1, which puts stderr into output beside
// stdout. The drivers chosen need no screen or sound device. The arguments are left unquoted so
// that they split into several words.
BinaryRun Muster(const fs::path& dataDir, const std::string& arguments) {
    const std::string command = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen '" +
                                std::string(MUSTER_BINARY_PATH) + "' --data-dir '" + dataDir.string() + "' " +
                                arguments + " 2>&1";
    BinaryRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // WEXITSTATUS means something only after a normal exit; otherwise the status is -1, as when
    // popen fails.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(game_test::RemoteAddressLines(run.output), "");
    return run;
}

// The three runs share dataDir and depend on their order: the first leaves the report, the second
// prints and removes it, the third must find nothing.
TEST(CrashTestCommand, LeavesAReportThatTheNextStartReportsOnceAndClears) {
    const fs::path dataDir =
        fs::temp_directory_path() / ("muster-crash-command-" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    // Offline on purpose: the start-up must not look for the maker's servers.
    ASSERT_TRUE(game_test::KeepOnLoopback(dataDir));

    const BinaryRun crash = Muster(dataDir, "crash-test");
    // A shell reports death by signal 11 as 128 + 11 = 139.
    EXPECT_EQ(crash.status, 128 + 11) << crash.output;
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(dataDir / "crashes"))
        if (entry.path().filename().string().rfind("crash-", 0) == 0) ++reports;
    EXPECT_EQ(reports, 1);

    const BinaryRun next = Muster(dataDir, "--headless --frames 20");
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("[Crash] the last run crashed: signal 11 (SIGSEGV)"), std::string::npos)
        << next.output;
    EXPECT_NE(next.output.find("RunCrashTestCommand"), std::string::npos) << "the frames name the functions";
    // is_empty throws on a missing folder, so the start has to clear the reports but leave the
    // folder itself.
    EXPECT_TRUE(fs::is_empty(dataDir / "crashes"));

    const BinaryRun again = Muster(dataDir, "--headless --frames 20");
    EXPECT_EQ(again.output.find("[Crash]"), std::string::npos) << again.output;
    fs::remove_all(dataDir);
}

}  // namespace
