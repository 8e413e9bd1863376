// A clean engine for each app test: every singleton the app touches back at its defaults, built-in
// resources from the build, and a fresh data folder that the test's stored settings go to.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/app/Platform.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/StoredSettings.h"

namespace engine::testing {

inline std::filesystem::path ResetAppState(const std::string& testName) {
    Runtime::ResetForTests();
    SceneManager::ResetForTests();
    render::RenderSystem::ResetForTests();
    render::RenderSystem::SetRenderer(nullptr);
    StoredSettings::ResetForTests();
    AudioSystem::Close();
    Platform::ResetForTests();
    Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
    auto folder = std::filesystem::temp_directory_path() /
                  ("muster-app-" + testName + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace engine::testing
