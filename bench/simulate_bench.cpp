// The balance curve over the whole range: the built muster binary simulates stages 1-100 of both table
// variants with the greedy and the ads profiles (four processes at once) and the bench reports the
// attempts beside the time it takes. It fails when the curve breaks its bounds: greedy wins every stage
// within 3 attempts with a median of 1, ads wins every stage at the first attempt, and gold and prices
// stay below 10^16, where the number display still shows four digits and a one-letter suffix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void BM_SimulateWholeRange(benchmark::State& state) {
    const std::filesystem::path csv = std::filesystem::temp_directory_path() /
                                      ("muster-simulate-bench-" + std::to_string(::getpid()) + ".csv");
    for (auto _ : state) {
        const std::string command =
            "SDL_AUDIODRIVER=dummy '" + std::string(MUSTER_BINARY_PATH) +
            "' simulate --tables 101,103 --profile greedy,ads --stages 1-100 --jobs 4 "
            "--quiet --csv '" +
            csv.string() + "' > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (status != 0) state.SkipWithError("muster simulate reported a broken curve or failed");
    }
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);  // header: tables,profile,seed,stage,attempts,won,...
    std::map<std::string, std::vector<int>> attempts;
    double largest = 0.0;  // gold after a stage or a price
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream s(line);
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        if (cells.size() < 6) continue;
        attempts[cells[0] + "/" + cells[1]].push_back(std::stoi(cells[4]));
        if (cells.size() >= 10)
            for (size_t column : {7u, 8u, 9u}) largest = std::max(largest, std::stod(cells[column]));
    }
    std::filesystem::remove(csv);
    state.counters["largest amount"] = largest;
    bool within = !attempts.empty() && largest < 1e16;
    for (auto& [run, list] : attempts) {
        std::sort(list.begin(), list.end());
        const int most = list.back();
        const int median = list[list.size() / 2];
        state.counters["most " + run] = most;
        state.counters["median " + run] = median;
        state.counters["stages " + run] = static_cast<double>(list.size());
        const bool ads = run.find("/ads") != std::string::npos;
        if (list.size() != 100 || most > (ads ? 1 : 3) || median != 1) within = false;
    }
    if (!within) state.SkipWithError("the curve is outside its bounds (see the counters)");
}
BENCHMARK(BM_SimulateWholeRange)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
