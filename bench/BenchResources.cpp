/*
 * Takes the build folder from a compile-time macro and points the engine's built-in root and the
 * content package into it.
 */
#include "BenchResources.h"

#include "engine/assets/Assets.h"
#include "game/framework/ResourcesManager.h"

namespace bench {

std::filesystem::path BuildDir() {
    return std::filesystem::path(MUSTER_BUILD_DIR);
}

void UseBuiltResources() {
    engine::Assets::SetBuiltinRoot(BuildDir() / "builtin");
    ResourcesManager::SetPackageFile(BuildDir() / "indata");
}

}  // namespace bench
