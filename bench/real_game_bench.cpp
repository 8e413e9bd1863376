// The real game measured: the start scene booted from the built content, a full board of fifteen against
// the largest enemy formation of the tables (stage 21, twelve), whole battles headless and in an
// offscreen GL window at 540 x 960; the start-up to an interactive board; one save of the player's record
// against a plain write + fsync + rename of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "AllocCounter.h"
#include "RealGame.h"
#include "engine/core/HierarchyVersion.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// This thread's CPU time: on a shared machine it does not count the time others took the cores.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The first frames of a battle load and wake the fighters; after them a frame is a steady one.
constexpr int kWarmFrames = 30;

// MUSTER_BENCH_ALLOC_SITES=N: the N most frequent call stacks of steady-frame allocations go to stderr.
int AllocationSitesWanted() {
    const char* value = std::getenv("MUSTER_BENCH_ALLOC_SITES");
    return value != nullptr ? std::atoi(value) : 0;
}

struct BattleFigures {
    std::vector<double> frameSeconds;          // steady frames: update and drawing
    std::vector<double> threadCpuSeconds;      // the same frames, the main thread's CPU time only
    std::uint64_t steadyAllocations = 0;       // by the thread running the frames
    std::uint64_t otherThreadAllocations = 0;  // by every other thread meanwhile
    std::uint64_t changedFrames = 0;           // steady frames in which the hierarchy changed
    std::uint64_t walkedFrames = 0;            // steady frames in which the frame passes walked the scenes
    double simulated = 0.0;
    double wall = 0.0;
    double cpu = 0.0;
};

// One battle frame, kept out of line so a profiler can collect just the battle
// (valgrind --tool=callgrind --toggle-collect='*BattleFrame*').
[[gnu::noinline]] void BattleFrame(bench::RealGame& game) {
    game.Frame();
}

// One battle from the play button to the settlement, each frame timed and its allocations counted.
// `threadCpuPerFrame`: also each frame's own CPU time. That clock is a system call, not a vDSO read, and
// two of them a frame cost a tenth of a headless frame: only the windowed bench asks for it.
bool PlayBattle(bench::RealGame& game, BattleFigures& figures, benchmark::State& state,
                bool threadCpuPerFrame) {
    if (!game.StartBattle()) {
        state.SkipWithError(game.error().c_str());
        return false;
    }
    const float dt = game.App().FrameDt();
    int frame = 0;
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    while (bench::RealGame::BattleRunning() && frame < 120 * 60) {
        const std::uint64_t allocationsBefore = bench::AllocationCount();
        const std::uint64_t ownAllocationsBefore = bench::ThreadAllocationCount();
        const std::uint64_t versionBefore = engine::HierarchyVersion();
        const std::uint64_t walksBefore = engine::FramePassWalks();
        const bool traced = frame >= kWarmFrames && AllocationSitesWanted() > 0;
        const std::size_t traceMark = bench::TraceMark();
        if (traced) bench::TraceAllocations(true);
        const auto frameStart = Clock::now();
        const double threadStart = threadCpuPerFrame ? ThreadCpuSeconds() : 0.0;
        BattleFrame(game);
        if (traced) bench::TraceAllocations(false);
        const double seconds = std::chrono::duration<double>(Clock::now() - frameStart).count();
        const double threadSeconds = threadCpuPerFrame ? ThreadCpuSeconds() - threadStart : 0.0;
        if (frame >= kWarmFrames && bench::RealGame::BattleRunning()) {
            // Counted before the bench's own lists grow below.
            const std::uint64_t own = bench::ThreadAllocationCount() - ownAllocationsBefore;
            figures.steadyAllocations += own;
            figures.otherThreadAllocations += bench::AllocationCount() - allocationsBefore - own;
            figures.frameSeconds.push_back(seconds);
            if (threadCpuPerFrame) figures.threadCpuSeconds.push_back(threadSeconds);
            if (engine::HierarchyVersion() != versionBefore) ++figures.changedFrames;
            if (engine::FramePassWalks() != walksBefore) ++figures.walkedFrames;
        } else if (traced) {
            bench::DropTracesSince(traceMark);  // the settlement frame: not a steady one, as above
        }
        ++frame;
    }
    if (AllocationSitesWanted() > 0) bench::PrintAllocationSites(stderr, AllocationSitesWanted());
    figures.wall += std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpu += ThreadCpuSeconds() - cpuStart;
    figures.simulated += frame * static_cast<double>(dt);
    if (bench::RealGame::BattleRunning()) {
        state.SkipWithError("the battle did not end in 120 s");
        return false;
    }
    return true;
}

void BM_RealBattleHeadless(benchmark::State& state) {
    bench::RealGame game;
    if (!game.RunToBoard()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    BattleFigures figures;
    for (auto _ : state) {
        if (!PlayBattle(game, figures, state, false)) return;
        state.PauseTiming();
        if (!game.BackToBoard()) {
            state.SkipWithError(game.error().c_str());
            return;
        }
        state.ResumeTiming();
    }
    const auto steady = static_cast<double>(figures.frameSeconds.size());
    state.counters["sim_s_per_wall_s"] = figures.wall > 0.0 ? figures.simulated / figures.wall : 0.0;
    state.counters["sim_s_per_cpu_s"] = figures.cpu > 0.0 ? figures.simulated / figures.cpu : 0.0;
    state.counters["us_per_frame_p50"] = 1e6 * Percentile(figures.frameSeconds, 0.5);
    state.counters["us_per_frame_p99"] = 1e6 * Percentile(figures.frameSeconds, 0.99);
    state.counters["allocs_per_frame"] =
        steady > 0 ? static_cast<double>(figures.steadyAllocations) / steady : 0;
    state.counters["other_thread_allocs_per_frame"] =
        steady > 0 ? static_cast<double>(figures.otherThreadAllocations) / steady : 0;
    state.counters["changed_frames"] = steady > 0 ? static_cast<double>(figures.changedFrames) / steady : 0;
    state.counters["walked_frames"] = steady > 0 ? static_cast<double>(figures.walkedFrames) / steady : 0;
}
BENCHMARK(BM_RealBattleHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the windowed game's memory and frame cost ----------------------------------------------------

// The peak resident size since the last ResetPeakResident, in MB (Linux: VmHWM).
double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// Starts the peak over from the current size, so each benchmark reports its own peak.
void ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

std::unique_ptr<bench::RealGame> BootWindowed(benchmark::State& state) {
    std::unique_ptr<bench::RealGame> game;
    try {
        game = std::make_unique<bench::RealGame>(bench::RealGameOptions{.headless = false});
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    if (!game->RunToBoard()) {
        state.SkipWithError(game->error().c_str());
        return nullptr;
    }
    return game;
}

// Whole battles in the offscreen window: the frame's wall time (cpu_ms: update, drawing, the swap and its
// wait for the frame before, which on the software renderer is the rasteriser threads' fill time), the
// main thread's own CPU time (thread_cpu_ms: update and render submission), the draw calls of the last
// steady frame and the process's memory over the run.
void BM_RealBattleGl(benchmark::State& state) {
    ResetPeakResident();
    std::unique_ptr<bench::RealGame> game = BootWindowed(state);
    if (!game) return;
    BattleFigures figures;
    double drawCalls = 0.0;
    for (auto _ : state) {
        if (!PlayBattle(*game, figures, state, true)) return;
        state.PauseTiming();
        drawCalls = engine::render::RenderSystem::GetRenderer()->LastFrameStats().drawCalls;
        if (!game->BackToBoard()) {
            state.SkipWithError(game->error().c_str());
            return;
        }
        state.ResumeTiming();
    }
    const auto steady = static_cast<double>(figures.frameSeconds.size());
    state.counters["cpu_ms_p50"] = 1e3 * Percentile(figures.frameSeconds, 0.5);
    state.counters["cpu_ms_p99"] = 1e3 * Percentile(figures.frameSeconds, 0.99);
    state.counters["thread_cpu_ms_p50"] = 1e3 * Percentile(figures.threadCpuSeconds, 0.5);
    state.counters["thread_cpu_ms_p99"] = 1e3 * Percentile(figures.threadCpuSeconds, 0.99);
    state.counters["allocs_per_frame"] =
        steady > 0 ? static_cast<double>(figures.steadyAllocations) / steady : 0;
    state.counters["draw_calls"] = drawCalls;
    state.counters["rss_mb"] = static_cast<double>(bench::ResidentBytes()) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_RealBattleGl)->Unit(benchmark::kMillisecond)->Iterations(1);

// The board idling in the offscreen window for ten seconds of frames after the boot: its steady and
// peak resident size.
void BM_IdleBoardGl(benchmark::State& state) {
    ResetPeakResident();
    std::unique_ptr<bench::RealGame> game = BootWindowed(state);
    if (!game) return;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) game->Frame();
    }
    state.counters["rss_mb"] = static_cast<double>(bench::ResidentBytes()) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
    state.counters["draw_calls"] = engine::render::RenderSystem::GetRenderer()->LastFrameStats().drawCalls;
}
BENCHMARK(BM_IdleBoardGl)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the app's start to the first frame drawn and to the board answering the play button, windowed.
void BM_StartUp(benchmark::State& state) {
    std::vector<double> firstFrame;
    std::vector<double> interactive;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<bench::RealGame> game;
        try {
            game = std::make_unique<bench::RealGame>(bench::RealGameOptions{.headless = false});
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        game->Frame();
        firstFrame.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        while (!game->BoardReady()) {
            game->Frame();
            if (Clock::now() - start > std::chrono::seconds(30)) {
                state.SkipWithError("the board was not interactive within 30 s");
                return;
            }
        }
        interactive.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["first_frame_ms"] = Percentile(firstFrame, 0.5);
    state.counters["interactive_ms"] = Percentile(interactive, 0.5);
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a careful program would do instead of the settings store: the same bytes to a new file, fsync,
// rename over the old one (and fsync the folder, so the rename itself is durable).
void WriteFsyncRename(const std::filesystem::path& folder, const std::string& bytes) {
    const std::filesystem::path target = folder / "record.json";
    const std::filesystem::path temporary = folder / "record.json.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + temporary.string());
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot write " + temporary.string());
    }
    ::close(fd);
    std::filesystem::rename(temporary, target);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// One SaveUserData (the record after a battle) against a write + fsync + rename of the same bytes, the
// two interleaved in the same run; `ratio` is the rename's time over the save's (above 1: the save is
// faster).
void BM_SaveVsRename(benchmark::State& state) {
    bench::RealGame game;
    if (!game.RunToBoard()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    DataManager& dm = DataManager::GetInstance();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("muster-bench-rename-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<double> save;
    std::vector<double> rename;
    for (auto _ : state) {
        dm.ud.gold += 1.0;  // a real change each time
        auto t0 = Clock::now();
        dm.SaveUserData();
        auto t1 = Clock::now();
        WriteFsyncRename(folder, dm.ud.GetJsonString());
        auto t2 = Clock::now();
        save.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        rename.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    std::filesystem::remove_all(folder);
    const double saveMs = Percentile(save, 0.5);
    const double renameMs = Percentile(rename, 0.5);
    state.counters["save_ms"] = saveMs;
    state.counters["rename_ms"] = renameMs;
    state.counters["ratio"] = saveMs > 0.0 ? renameMs / saveMs : 0.0;
}
BENCHMARK(BM_SaveVsRename)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
