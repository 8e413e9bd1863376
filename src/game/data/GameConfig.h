// GameConfig: the configuration object of the start scene. When it wakes it decides the run: a release
// run allows advertisements, a debug run gets the in-game console; both get the SDK manager object.
// Not the player's settings (StoredSettings) and not the remote configuration (OnLineConfig).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/data/RunMode.h"
#include "game/framework/SceneSingleton.h"

class GameConfig : public SceneSingleton<GameConfig> {
    MUSTER_COMPONENT(GameConfig)

  public:
    // Template of the debug console (built-in resource) and of the SDK manager.
    static constexpr const char* kDebugConsolePath = "Prefab/DebugConsole";
    static constexpr const char* kSDKManagerPath = "SDKManager";

    RunMode runMode = RunMode::Debug;
    // No advertisement at all is shown while false.
    bool haveAd = false;

    // The run mode the binary was started with (the build's preset, or --run-mode); a scene's
    // GameConfig takes it when it wakes.
    static inline RunMode processRunMode = RunMode::Debug;
    static inline bool processRunModeSet = false;

    // Release in a Release build, Debug in every other.
    static RunMode BuildRunMode();
    // "debug" / "release" (the --run-mode values); anything else is nothing.
    static std::optional<RunMode> RunModeFromText(std::string_view text);
    // Makes the type known to templates: "runMode" is "Debug" or "Release" (or 0 / 1), "haveAd" a bool.
    static void RegisterComponent();

    void Awake() override;

    void AddDebugConsole();
    void AddSDKManager();

    // haveAd of the scene's configuration; false when there is none.
    static bool HaveAd();
};
