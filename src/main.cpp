// muster: the game's entry point. Parses the options, answers `settings`
// commands, and otherwise runs the game.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"
#include "engine/app/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/storage/SettingsCommand.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameMain.h"
#include "game/sim/SimulateCommand.h"
#include "sdk/analytics/AnalyticsCommand.h"
#include "sdk/crash/CrashTestCommand.h"

// Turns the argument list into one of several runs, each ending in a return, so the first matching
// branch decides: help, version, simulate, crash test, settings, analytics and finally the game. A
// parse error prints the reason and the usage text to stderr and returns 2 before any option is
// acted on.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    engine::ParseResult parsed = engine::ParseCommandLine(args);
    if (!parsed.Ok()) {
        std::cerr << "muster: " << parsed.error << "\n" << engine::UsageText();
        return 2;
    }
    const engine::AppOptions& options = parsed.options;
    // Set before any branch, so that whatever runs below starts from the requested seed.
    if (options.seed) engine::Random::SetSeed(*options.seed);
    if (options.help) {
        std::cout << engine::UsageText();
        return 0;
    }
    if (options.version) {
        std::cout << "muster " << engine::Platform::VersionText() << "\n";
        return 0;
    }
    // An explicit directory wins over the default. It is settled once, so the commands that take
    // it and the game work on the same data.
    const std::filesystem::path dataDir =
        options.dataDir ? std::filesystem::path(*options.dataDir) : engine::DefaultDataDirectory();
    if (options.simulateCommand) return RunSimulateCommand(*options.simulateCommand, std::cout, std::cerr);
    if (options.crashTest) return sdk::RunCrashTestCommand(dataDir, std::cerr);
    if (options.settingsCommand) {
        return engine::RunSettingsCommand(*options.settingsCommand, dataDir, std::cout, std::cerr);
    }
    if (options.analyticsCommand) {
        return sdk::RunAnalyticsCommand(*options.analyticsCommand, dataDir, std::cout, std::cerr,
                                        engine::WallClock::NowUtcSeconds());
    }
    return RunGame(options, dataDir);
}
