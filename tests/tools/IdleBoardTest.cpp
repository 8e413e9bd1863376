// The game idling on its board in an offscreen window (Mesa's software renderer, no vsync): the frame
// pacing keeps it to about one core and its memory bounded. The bounds are generous (a debug build, a
// shared machine); the measured figures are printed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "game/support/OfflineChild.h"

namespace fs = std::filesystem;

namespace {

// utime + stime of the process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The peak resident size, in MB.
double PeakMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1.0;
}

}  // namespace

TEST(IdleBoard, StaysWithinAboutOneCoreAndBoundedMemoryOnTheSoftwareRenderer) {
    const fs::path folder = fs::temp_directory_path() / ("muster-idle-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string data = (folder / "data").string();
    const std::string state = (folder / "state").string();
    ASSERT_TRUE(game_test::KeepOnLoopback(data));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        execl(MUSTER_BINARY_PATH, MUSTER_BINARY_PATH, "--data-dir", data.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The loading page takes three seconds; then the board idles.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds(child);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const double cpuEnd = CpuSeconds(child);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double peak = PeakMegabytes(child);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);

    ASSERT_GE(cpuStart, 0.0) << "the game was not running";
    const double cores = (cpuEnd - cpuStart) / wall;
    std::cout << "idle board: " << cores << " cores, peak " << peak << " MB\n";
    RecordProperty("cores", std::to_string(cores));
    RecordProperty("peakMegabytes", std::to_string(peak));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM ends the game cleanly";
    EXPECT_LT(cores, 1.25);
    EXPECT_GT(peak, 0.0);
#if defined(__SANITIZE_ADDRESS__)
    const double memoryBound = 1600.0;  // shadow memory and the allocator's quarantine
#else
    const double memoryBound = 400.0;
#endif
    EXPECT_LT(peak, memoryBound);
    // The log file is written where the state folder says, and names no address off the machine.
    const fs::path logFile = fs::path(state) / "muster" / "muster.log";
    EXPECT_TRUE(fs::exists(logFile));
    std::ifstream log(logFile);
    EXPECT_EQ(game_test::RemoteAddressLines(
                  std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>())),
              "");
    fs::remove_all(folder);
}
