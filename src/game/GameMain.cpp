#include "game/GameMain.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/App.h"
#include "engine/app/AppScriptHost.h"
#include "engine/app/SceneLoader.h"
#include "engine/app/ScriptRunner.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/DataFolderLock.h"
#include "game/battle/EffectComponents.h"
#include "game/board/BoardComponents.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/ContentCheck.h"
#include "game/data/GameConfig.h"
#include "game/data/StartScene.h"
#include "game/data/StartupComponents.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/BackKey.h"
#include "game/framework/DebugNode.h"
#include "game/framework/FrameworkComponents.h"
#include "game/framework/ResourcesManager.h"
#include "game/pages/FakeBanner.h"
#include "game/pages/HandBookCell.h"
#include "game/services/SDKDebugManager.h"
#include "host/HostActivity.h"
#include "host/HostEnvironment.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

}  // namespace

void RegisterGameComponents() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterFrameworkComponents();
    InstallFrameworkLoaders();
    RegisterAlwaysAdHere();
    DebugNode::RegisterComponent();
    SDKDebugManager::RegisterComponent();
    RegisterSidePageComponents();
    RegisterBattleComponents();
    RegisterStartupComponents();
    RegisterBoardComponents();
    RegisterHandbookComponents();
}

void StartGame() {
    RegisterGameComponents();
    // The loading page ends by opening the board (tests may watch it with their own hook).
    if (!StartScene::openMainPage) StartScene::openMainPage = OpenMainPage;
    // The device's back key reaches the game through the host activity.
    host::HostActivity::currentActivity().SetBackPressedHandler(BackKey::Press);
    // The app installs the same loader; a harness without the app gets it here.
    engine::InstallBuiltinSceneLoader();
    // The scene's GameConfig and StartScene drive the rest of the start-up.
    engine::SceneManager::LoadScene("StartScene");
    DebugNode::CreateIfDevelopment();  // the on-screen log of development runs
}

int RunGame(const engine::AppOptions& options, const std::filesystem::path& dataDirectory) {
    engine::AppOptions appOptions = options;
    appOptions.dataDir = dataDirectory.string();
    if (options.packageFile) ResourcesManager::SetPackageFile(*options.packageFile);
    // The command line chooses the run mode; without it the build does.
    std::optional<RunMode> runMode =
        options.runMode ? GameConfig::RunModeFromText(*options.runMode) : GameConfig::BuildRunMode();
    GameConfig::processRunMode = runMode.value_or(GameConfig::BuildRunMode());
    GameConfig::processRunModeSet = true;

    // Every line goes to the log file; the console shows everything in debug runs and only warnings
    // and errors in release runs, where a player would not read the rest.
    engine::Log::SetConsoleLevel(GameConfig::processRunMode == RunMode::Release ? engine::LogLevel::Warning
                                                                                : engine::LogLevel::Info);
    std::string logError;
    const bool logFileOpen = engine::LogFile::Open({engine::DefaultLogDirectory()}, &logError);

    // Before anything opens the record: a second game on the same folder would overwrite it in turn.
    engine::DataFolderLock lock;
    std::string lockProblem;
    if (!lock.Acquire(dataDirectory, lockProblem)) {
        engine::Log::Error("muster: " + lockProblem + "; close it first");
        return 1;
    }

    engine::App app;
    if (!app.Init(appOptions)) return 1;  // the app logged the one line saying why
    if (logFileOpen)
        engine::Log::Info("log file: " + engine::LogFile::Path().string());
    else
        engine::Log::Warning("log file: " + logError + "; logging to the console only");
    // In the log, so a player's run can be played again with --seed.
    engine::Log::Info("random seed " + std::to_string(engine::Random::Seed()));
    // Bad content ends the start before the game reads or writes the record.
    if (options.scene) {
        if (!engine::Assets::ReadBuiltin(engine::BuiltinScenePath(*options.scene))) {
            engine::Log::Error("muster: no built-in scene named '" + *options.scene + "'");
            app.Shutdown();
            return 1;
        }
    } else if (std::optional<std::string> problem = CheckGameContent()) {
        engine::Log::Error("muster: cannot start: " + *problem);
        app.Shutdown();
        return 1;
    }
    host::HostEnvironment::SetEditor(options.editor);
    // Esc on the desktop is the device's back key.
    app.SetBackHandler([] { host::HostActivity::currentActivity().onBackPressed(); });
    BackKey::quitRequest = [&app] { app.RequestQuit(); };
    const glm::ivec2 screen = app.DrawableSize();
    host::HostEnvironment::SetScreenSize(screen.x, screen.y);
    if (options.scene)
        engine::SceneManager::LoadScene(*options.scene);
    else
        StartGame();

    int exitCode = 0;
    if (options.script) {
        engine::AppScriptHost host(app);
        engine::ScriptRunner runner(host);
        exitCode = runner.LoadFile(*options.script) ? runner.Run() : 1;
    } else {
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        // A headless run without a frame limit keeps real time instead of spinning.
        const bool paced = app.IsHeadless() && !options.frames;
        while (app.IsRunning() && !stopRequested) {
            const auto frameStart = std::chrono::steady_clock::now();
            app.StepFrame();
            if (paced) std::this_thread::sleep_until(frameStart + std::chrono::duration<float>(options.dt));
        }
    }
    app.Shutdown();
    BackKey::quitRequest = nullptr;
    engine::LogFile::Close();
    return exitCode;
}
