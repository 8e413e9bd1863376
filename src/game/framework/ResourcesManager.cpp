/*
 * Finds the content package file, mounts it through engine::Assets in the background and records
 * on the single instance that the attempt is over. A counter raised by each reset ties a pending
 * mount to the run that asked for it, so a late completion cannot mark a new instance as loaded.
 */
#include "game/framework/ResourcesManager.h"

#include "engine/core/ResetRegistry.h"

#include <system_error>
#include <utility>

namespace {

std::filesystem::path& PackageFileOverride() {
    static std::filesystem::path file;
    return file;
}

}  // namespace

ResourcesManager& ResourcesManager::GetInstance() {
    MUSTER_REGISTER_RESET("ResourcesManager", Game, &ResourcesManager::ResetForTests);
    if (!instance) instance.reset(new ResourcesManager());  // the constructor is private
    return *instance;
}

void ResourcesManager::SetPackageFile(const std::filesystem::path& file) {
    PackageFileOverride() = file;
}

// A path given to SetPackageFile wins; otherwise a binary at /opt/game/app gives /opt/game/indata.
// If the link cannot be read, the name is relative to the working directory.
std::filesystem::path ResourcesManager::PackageFile() {
    if (!PackageFileOverride().empty()) return PackageFileOverride();
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "indata";
    return exe.parent_path() / "indata";
}

void ResourcesManager::LoadAssetBundle(std::function<void()> callback) {
    const std::filesystem::path file = PackageFile();
    const int startedIn = generation;
    auto opening = engine::Assets::MountPackageAsync(file);
    opening->OnCompleted([file, startedIn, callback = std::move(callback)] {
        if (startedIn != generation || !instance) return;
        // Set even when the open failed: it means the attempt has ended, and bundleindata tells
        // whether it worked.
        instance->bundleLoaded = true;
        // A failed open was logged by the mount; loads then find nothing.
        instance->bundleindata = engine::Assets::IsPackageMounted() ? file : std::filesystem::path();
        if (callback) callback();
    });
}

void ResourcesManager::ResetForTests() {
    instance.reset();
    ++generation;
    testAssetBundle = false;
    PackageFileOverride().clear();
    // The loads already queued read the package first: unmounted under them, they would find nothing.
    engine::Assets::Shutdown();
    engine::Assets::UnmountPackage();
}
