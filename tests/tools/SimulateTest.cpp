// `muster simulate` end to end: the built binary plays the opening stages of both table variants with the
// real game, and the curve must hold (a table edit that breaks it fails here). The whole range of 100
// stages runs in bench/simulate_bench.cpp.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The opening stages every test run plays: the guided ones and the first free ones, where a new player
// decides to stay.
constexpr int kSampleStages = 10;

// An exitCode of -1 stands for a run that gave no exit status: the pipe could not be opened, or
// the process was ended by a signal.
struct SimulateResult {
    int exitCode = -1;
    std::string output;
};

// Runs the binary through the shell and blocks until it ends. The arguments go into the command
// line as they are, so callers put single quotes round any path they pass. Because of 2>&1, output
// holds stdout and stderr together, and a test can look for a message without knowing which stream
// it came from.
SimulateResult RunSimulator(const std::string& arguments) {
    const std::string command =
        "SDL_AUDIODRIVER=dummy '" + std::string(MUSTER_BINARY_PATH) + "' " + arguments + " 2>&1";
    SimulateResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
    // The loop above has read to end of file by now, so the child is not left blocked on a full
    // pipe while pclose waits for it. pclose returns a wait status, not the exit code, hence the
    // two macros.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

using Row = std::map<std::string, std::string>;

// Turns each line after the header into a map from column name to text, so the tests don't depend
// on column order. A file that can't be opened gives no rows, which the callers' row count check
// catches. A line shorter than the header lacks its last columns, and row.at then throws and fails
// the test.
std::vector<Row> ReadCsv(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> names;
    std::vector<Row> rows;
    // Splits at every comma and knows no quoting. An empty last cell is dropped: "a,b," gives two
    // cells, while "a,,b" gives three.
    auto cells = [](const std::string& text) {
        std::vector<std::string> out;
        std::string cell;
        std::istringstream s(text);
        while (std::getline(s, cell, ',')) out.push_back(cell);
        return out;
    };
    if (std::getline(in, line)) names = cells(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> values = cells(line);
        Row row;
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = values[i];
        rows.push_back(row);
    }
    return rows;
}

struct Simulate : ::testing::Test {
    void SetUp() override {
        // The test name and process id keep cases that run at the same time in separate folders.
        // Process ids get reused, so a leftover folder of the same name is removed before the new
        // one is made.
        folder = fs::temp_directory_path() /
                 ("muster-simulate-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(::getpid()));  // other checkouts on the machine run the same case
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

}  // namespace

TEST_F(Simulate, EveryOpeningStageOfBothVariantsIsWonWithinTheBounds) {
    const fs::path csv = folder / "curve.csv";
    const SimulateResult r =
        RunSimulator("simulate --tables 101,103 --profile greedy,ads --stages 1-" +
                     std::to_string(kSampleStages) + " --jobs 4 --quiet --csv '" + csv.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Row> rows = ReadCsv(csv);
    // Two table sets times two profiles times ten stages: 40 rows.
    ASSERT_EQ(rows.size(), 4u * kSampleStages) << r.output;

    std::map<std::string, std::vector<int>> attempts;  // "tables profile" -> attempts by stage
    std::map<std::string, double> toStageThree;
    for (const Row& row : rows) {
        const std::string run = row.at("tables") + " " + row.at("profile");
        const int stage = std::stoi(row.at("stage"));
        const int tries = std::stoi(row.at("attempts"));
        attempts[run].push_back(tries);
        EXPECT_EQ(row.at("won"), "1") << run << " stage " << stage;
        // The ads profile must win at its first attempt; the greedy one may take up to three.
        EXPECT_LE(tries, row.at("profile") == "ads" ? 1 : 3) << run << " stage " << stage;
        // Stage 3 is reached once stages 1 and 2 are won, so only their play time is added up.
        if (stage <= 2) toStageThree[run] += std::stod(row.at("play_seconds"));
        // What the number display shows with at most four digits and a short suffix.
        for (const char* column : {"gold_after", "short_price", "long_price"})
            EXPECT_LT(std::stod(row.at(column)), 1e16) << run << " stage " << stage << " " << column;
        EXPECT_GT(std::stod(row.at("battle_seconds")), 0.0) << run << " stage " << stage;
        EXPECT_GE(std::stod(row.at("play_seconds")), std::stod(row.at("battle_seconds"))) << run;
    }
    for (auto& [run, list] : attempts) {
        // Sorting loses the stage order, which is no longer needed here. With ten stages, list[5]
        // is the sixth smallest, so at least six stages must have taken one attempt.
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list[list.size() / 2], 1) << run << ": the median stage should be won at the first attempt";
        EXPECT_LE(toStageThree[run], 180.0) << run << ": a new player should reach stage 3 within 3 minutes";
    }
}

// The whole curve for the player who never watches a video: a table edit that makes any stage of
// either variant need more than three attempts fails here. The last stage counts as won although the
// record stays on it.
TEST_F(Simulate, EveryStageOfBothVariantsIsWonByTheGreedyPlayerWithinThreeAttempts) {
    const fs::path csv = folder / "whole.csv";
    // The cap of 4 attempts is one above the 3 accepted below, so a stage that needs a fourth can
    // still show up in the rows as a count over the bound.
    const SimulateResult r = RunSimulator(
        "simulate --tables 101,103 --profile greedy --stages 1-100 --jobs 2 --quiet "
        "--max-attempts 4 --csv '" +
        csv.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<Row> rows = ReadCsv(csv);
    ASSERT_EQ(rows.size(), 200u) << r.output;
    for (const Row& row : rows) {
        const std::string where = row.at("tables") + " stage " + row.at("stage");
        EXPECT_EQ(row.at("won"), "1") << where;
        EXPECT_LE(std::stoi(row.at("attempts")), 3) << where;
    }
}

TEST_F(Simulate, TheSameSeedGivesTheSameNumbersAndThePlayersDataIsNeverTouched) {
    // Only the path is built here. SetUp creates the parent folder and nothing in the test creates
    // this one, so if it exists at the end, a simulator run made it.
    const fs::path data = folder / "player";
    std::string first;
    for (int i = 0; i < 2; ++i) {
        const fs::path csv = folder / ("run" + std::to_string(i) + ".csv");
        const SimulateResult r =
            RunSimulator("--data-dir '" + data.string() + "' simulate --tables 103 --stages 1-3 --seed 7 " +
                         "--quiet --csv '" + csv.string() + "'");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::ifstream in(csv);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The leading newline ties the match to the start of a line below the header. No profile
        // is passed, so this also checks that greedy is the default.
        ASSERT_NE(text.find("\n103,greedy,7,3,"), std::string::npos) << text;
        if (i == 0)
            first = text;
        else
            EXPECT_EQ(text, first);
    }
    EXPECT_FALSE(fs::exists(data)) << "the simulator wrote into the player's data folder";
}

TEST_F(Simulate, PrintsTheTableTheTotalsAndAProgressBarAndDrawsTheChart) {
    const fs::path png = folder / "curve.png";
    // Without --quiet, so that the tables and the progress bar are printed. Each table set has its
    // own 2/2 total, while the bar counts both together: 4/4.
    const SimulateResult r =
        RunSimulator("simulate --tables 101,103 --stages 1-2 --jobs 2 --plot '" + png.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("== tables 101, greedy, seed 1 =="), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("== tables 103, greedy, seed 1 =="), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("totals: 2/2 stages won"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("simulate [##############################] 4/4 stages"), std::string::npos)
        << r.output;
    int w = 0, h = 0, n = 0;
    // The last argument makes stb_image return three bytes per pixel whatever the file holds, so
    // the loop below can step by 3; n receives the file's own channel count.
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr) << "no chart at " << png;
    // Not a blank page: the plotted lines put several colours on it.
    std::map<int, int> colours;
    // Every seventh pixel is enough to count colours. As 1100 is not a multiple of 7, the sampled
    // columns shift from row to row, and thin vertical lines are not missed throughout.
    for (int i = 0; i < w * h; i += 7)
        colours[(pixels[i * 3] << 16) | (pixels[i * 3 + 1] << 8) | pixels[i * 3 + 2]]++;
    stbi_image_free(pixels);
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 1300);
    EXPECT_GT(colours.size(), 4u);
}

TEST_F(Simulate, RefusesBadOptionsWithAClearLine) {
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"simulate --tables 102", "--tables takes 101, 103"},
        {"simulate --stages 5-2", "--stages takes A-B"},
        {"simulate --stages x", "--stages takes A-B"},
        {"simulate --profile lucky", "--profile takes greedy, ads or idle"},
        {"simulate --jobs 0", "--jobs takes 1 to 256"},
        {"simulate --seed -1", "--seed takes whole numbers"},
        {"simulate --csv", "--csv needs a value"},
        {"simulate --fast", "unknown simulate option '--fast'"},
    };
    // Each bad option must end the run with code 2, and the expected text may stand anywhere in
    // the output.
    for (const auto& c : cases) {
        const SimulateResult r = RunSimulator(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
    }
}
