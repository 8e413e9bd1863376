// CommandLine: the options of the muster binary, parsed without side effects
// so the parser can be tested alone. The `settings` verb and what follows it
// are passed through untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
    bool headless = false;
    float dt = 1.0f / 60.0f;
    std::optional<long long> frames;     // stop after this many frames
    std::optional<std::string> dataDir;  // stored settings location
    std::optional<double> utc;           // wall clock start, Unix seconds
    std::optional<std::string> packageFile;
    std::optional<std::string> script;
    std::optional<std::string> scene;  // built-in scene to open instead of the game's start
    // "debug" or "release" when given: the game's run mode instead of the build's own.
    std::optional<std::string> runMode;
    std::optional<std::uint64_t> seed;  // --seed: every random draw of the run repeats

    // False: a window's frames run back to back, without the pacer's waits (benchmarks time each
    // frame's own cost, which an unfocused offscreen window would otherwise stretch to its cap).
    bool pace = true;
    bool development = false;
    bool editor = false;
    bool help = false;
    bool version = false;  // --version: print the game's version text and exit
    // Window size in screen coordinates; headless, the screen size the game sees.
    int width = 540;
    int height = 960;
    // `muster settings ...`: the words after "settings".
    std::optional<std::vector<std::string>> settingsCommand;
    // `muster simulate ...`: the words after "simulate" (the balance simulator parses them).
    std::optional<std::vector<std::string>> simulateCommand;
    // `muster analytics ...`: the words after "analytics".
    std::optional<std::vector<std::string>> analyticsCommand;
    // `muster crash-test`: crash on purpose so the next start has a report to upload.
    bool crashTest = false;
};

struct ParseResult {
    AppOptions options;
    std::string error;  // empty on success
    bool Ok() const { return error.empty(); }
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace engine
