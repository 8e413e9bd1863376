// Templates and scenes (the same JSON object trees) on any text, with every engine and game component
// type registered, then cloned once as the game would.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/app/EngineModules.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneManager.h"
#include "game/GameMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::SetConsoleEnabled(false);
        engine::InstallEngineModules();
        RegisterGameComponents();
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto prefab = engine::Prefab::FromJson(text, "Prefab/Fuzz.json");
    if (!prefab) return 0;
    engine::Scene& scene = engine::SceneManager::CreateScene("Fuzz");
    prefab->Instantiate(scene);
    engine::SceneManager::ResetForTests();
    return 0;
}
