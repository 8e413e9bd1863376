// ResourcesManager: opens the content package once at start-up and loads
// assets from it by path relative to the package root ("Bin/Language.bytes"),
// synchronously or in the background. Built-in resources (pages, sounds) do
// not come through here.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"

class ResourcesManager {
  public:
    static ResourcesManager& GetInstance();

    // While false, every synchronous load writes an information line.
    static inline bool testAssetBundle = false;

    // Prefix of every asset path inside the package.
    static constexpr const char* kPackagePrefix = "Assets/AssetsPackage/";

    // Where the package file is looked for (beside the binary unless set).
    static void SetPackageFile(const std::filesystem::path& file);
    static std::filesystem::path PackageFile();

    // Opens the package in the background; calls `callback` on the main thread
    // in a later frame once it is open (also when opening failed: the loads
    // then yield nothing, with their log lines).
    void LoadAssetBundle(std::function<void()> callback);
    bool IsBundleLoaded() const { return bundleLoaded; }

    template <class T>
    std::shared_ptr<T> GetResources(const std::string& name);

    // Background load; `callback` gets the asset or nullptr on the main thread.
    template <class T>
    void GetResourcesAsync(const std::string& name, std::function<void(std::shared_ptr<T>)> callback);

    static void ResetForTests();

  private:
    ResourcesManager() = default;

    static inline std::unique_ptr<ResourcesManager> instance;
    // Bumped by ResetForTests, so a package opening started before a reset
    // does not call back into the fresh instance.
    static inline int generation = 0;

    bool bundleLoaded = false;
    // The opened content package; empty until LoadAssetBundle has completed
    // (and also when the package could not be opened).
    std::filesystem::path bundleindata;
};

#include "game/framework/ResourcesManager.inl"
