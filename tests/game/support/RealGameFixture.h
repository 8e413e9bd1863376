// The real game, headless: the built content (builtin/ and the package indata beside the test binary's
// build), a fresh data folder, every singleton reset, and StartGame() run in a GameHarness. Tests step
// frames, tap objects by path and read labels and stored settings. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "GameReset.h"
#include "OfflineConfig.h"
#include "RecordingAnalytics.h"
#include "engine/app/SceneLoader.h"
#include "engine/assets/Assets.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameMain.h"
#include "game/framework/ResourcesManager.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"

class RealGameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        dataDir = std::filesystem::temp_directory_path() /
                  ("muster-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        analytics = std::make_shared<RecordingAnalytics>();
        Boot();
    }
    void TearDown() override {
        CheckOfflineConfigLines();
        harness.reset();
        game_test::ResetGameSingletons();
        engine::Assets::SetBuiltinRoot(std::filesystem::path());
        std::filesystem::remove_all(dataDir);
    }

    // Starts the game and runs `frames` frames.
    void Start(int frames = 1) {
        StartGame();
        harness->Frames(frames);
    }
    // Runs frames until the main page is open (at least the loading page's 3 seconds); false after 10 s.
    bool StartToBoard();
    // Like a restart of the app on the same data folder: everything reset, settings reopened.
    void Restart() {
        engine::StoredSettings::Save();
        harness.reset();
        game_test::ResetGameSingletons();
        Boot();
    }
    // A harness over the built content and this test's data folder, reporting to `analytics`.
    void Boot() {
        harness = std::make_unique<harness::GameHarness>();
        engine::InstallBuiltinSceneLoader();  // the app installs it; the harness does not
        OpenSettings();
        // The maker's configuration server is out of reach (OfflineConfig.h).
        game_test::OfflineConfig::PointAtClosedPort();
        if (!offlineConfig) offlineConfig.emplace();
        // Nor does the attribution stand-in change the stored install kind behind a test's back: its
        // conversion data say nothing unless a test gives them.
        if (!engine::StoredSettings::HasKey("ATTRIBUTION_CONVERSION"))
            engine::StoredSettings::SetString("ATTRIBUTION_CONVERSION", "{}");
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
        ResourcesManager::SetPackageFile(std::filesystem::path(MUSTER_BUILD_DIR) / "indata");
        VelkController::platform = analytics;
    }
    void CheckOfflineConfigLines() {
        if (offlineConfig) offlineConfig->Check();
        offlineConfig.reset();
    }
    void OpenSettings() { ASSERT_TRUE(engine::StoredSettings::Open(dataDir / "settings.db")); }

    static constexpr const char* kOfflineConfigUrl = game_test::OfflineConfig::kUrl;

    std::filesystem::path dataDir;
    std::unique_ptr<harness::GameHarness> harness;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::optional<game_test::OfflineConfig> offlineConfig;
    static inline int counter = 0;
};

inline bool RealGameFixture::StartToBoard() {
    StartGame();
    harness->Frames(1);  // a restart within one test: the previous scene is gone only after a frame
    for (int i = 0; i < 600; ++i) {
        harness->Frames(1);
        if (harness->Find("Canvas/ShowInfoPage") != nullptr) return true;
    }
    return false;
}
