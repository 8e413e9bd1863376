/*
 * Settles whether the run is debug or release when the configuration object wakes, then creates
 * the objects that run needs beside it. Template reading fills runMode and haveAd first; Awake may
 * then replace runMode with the process-wide choice before acting on it. HaveAd looks the
 * configuration up in the scene on each call, so other code needs no pointer to it.
 */
#include "game/data/GameConfig.h"

#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/SceneManager.h"

namespace {

// Clearing the flag is enough: Awake ignores processRunMode while it is false.
MUSTER_REGISTER_RESET("GameConfig.processRunMode", Game, [] { GameConfig::processRunModeSet = false; });

// The template created beside the configuration object, named `name` (the template's own name when
// empty).
engine::GameObject* CreateBeside(engine::GameObject& self, const std::string& path, const std::string& name) {
    std::shared_ptr<engine::Prefab> prefab = engine::Assets::LoadBuiltin<engine::Prefab>(path);
    if (!prefab) {
        engine::Log::Error("vok GameConfig: can't load " + path);
        return nullptr;
    }
    // A configuration object without a parent gets the new object placed directly in its scene.
    engine::GameObject* parent = self.parent();
    engine::GameObject* created =
        parent != nullptr ? prefab->Instantiate(parent) : prefab->Instantiate(*self.scene());
    if (created != nullptr) created->SetName(name.empty() ? prefab->root().name() : name);
    return created;
}

}  // namespace

void GameConfig::Awake() {
    // Must come before the test below, which acts on the final mode. A debug run leaves haveAd as
    // the template set it.
    if (processRunModeSet) runMode = processRunMode;
    if (runMode == RunMode::Release) {
        haveAd = true;
    } else {
        AddDebugConsole();
    }
    AddSDKManager();
}

void GameConfig::AddDebugConsole() {
    CreateBeside(*gameObject(), kDebugConsolePath, "");
}

void GameConfig::AddSDKManager() {
    CreateBeside(*gameObject(), kSDKManagerPath, "SDKManager");
}

RunMode GameConfig::BuildRunMode() {
#ifdef MUSTER_RELEASE_RUN
    return RunMode::Release;
#else
    return RunMode::Debug;
#endif
}

std::optional<RunMode> GameConfig::RunModeFromText(std::string_view text) {
    if (text == "debug") return RunMode::Debug;
    if (text == "release") return RunMode::Release;
    return std::nullopt;
}

void GameConfig::RegisterComponent() {
    engine::ComponentRegistry::Register<GameConfig>(
        [](GameConfig& config, const nlohmann::json& f, engine::PrefabReadContext& c) {
            auto it = f.find("runMode");
            if (it != f.end()) {
                // The names are case-sensitive here, unlike the lower-case words of
                // RunModeFromText: "release" or 2 gets a warning and runMode keeps its value.
                if (it->is_string() && (*it == "Debug" || *it == "Release")) {
                    config.runMode = *it == "Release" ? RunMode::Release : RunMode::Debug;
                } else if (it->is_number_integer() && (*it == 0 || *it == 1)) {
                    config.runMode = static_cast<RunMode>(it->get<int>());
                } else {
                    c.Warn("\"runMode\" should be \"Debug\" or \"Release\"; got " + it->dump());
                }
            }
            c.Read(f, "haveAd", config.haveAd);
        });
}

bool GameConfig::HaveAd() {
    std::vector<GameConfig*> found = engine::SceneManager::FindObjectsOfType<GameConfig>();
    // The emptiness test guards front(); with several configurations the first one found decides.
    return !found.empty() && found.front()->haveAd;
}
