// Whole runs of the muster binary, headless, driven by the scripts in tests/scripts: a new player through
// the first two stages, and a return after three hours away that collects the offline gold.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "game/support/OfflineChild.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

class ScriptedRuns : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("muster-scripted-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // These runs never reach the maker's servers (closed loopback ports), and the attribution
        // stand-in's conversion data say nothing, so the install keeps its stored kind (paid).
        ASSERT_TRUE(game_test::KeepOnLoopback(folder / "data"));
        ASSERT_EQ(Muster("settings set ATTRIBUTION_CONVERSION string '{}'").exitCode, 0);
    }
    void TearDown() override { fs::remove_all(folder); }

    RunResult Muster(const std::string& arguments) const {
        // The data folder first: everything after the `settings` verb belongs to it.
        const std::string command = "SDL_AUDIODRIVER=dummy '" + std::string(MUSTER_BINARY_PATH) +
                                    "' --data-dir '" + (folder / "data").string() + "' " + arguments +
                                    " 2>&1";
        RunResult run;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        std::array<char, 4096> buffer{};
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        EXPECT_EQ(game_test::RemoteAddressLines(run.output), "");
        return run;
    }
    RunResult Script(const std::string& name, const std::string& extra = "") const {
        const fs::path script = fs::path(MUSTER_SOURCE_DIR) / "tests/scripts" / name;
        // A coarser frame step than the default 1/60 keeps these long runs quick, also under the sanitizers.
        return Muster("--headless --dt 0.05 --script '" + script.string() + "' " + extra);
    }
    // The stored record, parsed; an empty object when it is missing or unreadable.
    nlohmann::json Record() const {
        nlohmann::json record =
            nlohmann::json::parse(Muster("settings get USER_DATA").output, nullptr, false);
        return record.is_object() ? record : nlohmann::json::object();
    }

    fs::path folder;
};

}  // namespace

// The record of a first start (one melee fighter on cell 3 and the 2-gold gift) in a group of each
// table pair — 2 is group "a" (the 101 tables), 12 group "c" (the 103 tables) — so that the run does
// not depend on the group a first start draws. One case per pair keeps each run within its time limit.
class NewPlayerRun : public ScriptedRuns, public ::testing::WithParamInterface<const char*> {};

TEST_P(NewPlayerRun, IsGuidedThroughTwoStagesAndReachesStageThree) {
    const char* group = GetParam();
    ASSERT_EQ(Muster(std::string("settings set ABVERSION_NEW1 int ") + group).exitCode, 0);
    ASSERT_EQ(Muster(R"(settings set USER_DATA string '{"gold":2,"currentStage":1,"actorDict":{"3":101}}')")
                  .exitCode,
              0);
    const RunResult run = Script("flow_first_stages.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const nlohmann::json record = Record();
    ASSERT_TRUE(record.contains("currentStage")) << record.dump();
    EXPECT_EQ(record["currentStage"], 3);
    EXPECT_EQ(record["stageIndex"], 0);  // both stages won at the first attempt
    // The merged melee fighter on the front cell, the ranged one on the back cell.
    EXPECT_EQ(record["actorDict"], nlohmann::json::parse(R"({"13":102,"2":201})")) << record.dump();
    EXPECT_EQ(record["shortMaxLevel"], 2);
    EXPECT_EQ(record["nearIndex"], 2);  // one melee fighter bought (counters start at 1)
    EXPECT_EQ(record["farIndex"], 2);   // one ranged fighter bought
    EXPECT_GE(record["gold"].get<double>(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(BothTablePairs, NewPlayerRun, ::testing::Values("2", "12"));

TEST_F(ScriptedRuns, ThreeHoursAwayBankThreeHoursOfTheStageBonusAndTheCollectPaysThem) {
    constexpr long long kStart = 1'750'000'000;
    ASSERT_EQ(Muster("settings set ABVERSION_NEW1 int 7").exitCode, 0);  // group "b": the 101 tables
    ASSERT_EQ(Muster(R"(settings set USER_DATA string '{"gold":10,"currentStage":3,"actorDict":{"13":101}}')")
                  .exitCode,
              0);

    const RunResult before = Script("flow_offline_leave.txt", "--utc " + std::to_string(kStart));
    ASSERT_EQ(before.exitCode, 0) << before.output;
    // Back 3 hours and a minute after that run started: its last check was 5 s in, so 3 whole hours.
    const RunResult after =
        Script("flow_offline_return.txt", "--utc " + std::to_string(kStart + 3 * 3600 + 60));
    ASSERT_EQ(after.exitCode, 0) << after.output;

    const nlohmann::json record = Record();
    ASSERT_TRUE(record.contains("gold")) << record.dump();
    EXPECT_DOUBLE_EQ(record["gold"].get<double>(), 10.0 + 18.0 * 3);  // stage 3 pays 18 an hour
}
