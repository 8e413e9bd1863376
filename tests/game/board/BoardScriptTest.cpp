// The new player's first stage played by a script through the real binary, headless.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "../support/OfflineChild.h"

namespace {

// exitCode stays -1 if the process cannot be started, and is -1 again if a signal ended it, so
// neither looks like success.
struct MusterRun {
    int exitCode = -1;
    std::string output;
};

MusterRun Muster(const std::string& arguments) {
    // The shell receives the arguments as they stand, so callers quote their own paths and JSON.
    // popen reads standard output alone, hence 2>&1 to catch logged errors too.
    const std::string command =
        "SDL_AUDIODRIVER=dummy '" + std::string(MUSTER_BINARY_PATH) + "' " + arguments + " 2>&1";
    MusterRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(BoardScript, ANewPlayerBuysARangedFighterMovesTheMeleeOneAndReachesPlay) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("muster-board-script-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    ASSERT_TRUE(game_test::KeepOnLoopback(folder / "data"));
    const std::string dataDir = "--data-dir '" + (folder / "data").string() + "'";
    // The new player's record with the 2 gold of the first start.
    const std::string record = R"({"gold":2,"currentStage":1,"actorDict":{"3":101}})";
    ASSERT_EQ(Muster(dataDir + " settings set USER_DATA string '" + record + "'").exitCode, 0);

    const fs::path script = fs::path(MUSTER_SOURCE_DIR) / "tests/scripts/board_new_player.txt";
    const MusterRun run = Muster("--headless --script '" + script.string() + "' " + dataDir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(game_test::RemoteAddressLines(run.output), "");

    const MusterRun saved = Muster(dataDir + " settings get USER_DATA");
    // The recruit is on cell 2 because 101 still held cell 3 when it was bought; 101 then moved to
    // 13.
    EXPECT_NE(saved.output.find("\"2\":201"), std::string::npos) << saved.output;
    EXPECT_NE(saved.output.find("\"13\":101"), std::string::npos) << saved.output;
    // The opening quote belongs to the pattern, so "13": does not match it.
    EXPECT_EQ(saved.output.find("\"3\":"), std::string::npos) << saved.output;
    fs::remove_all(folder);
}
