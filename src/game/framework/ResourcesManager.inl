// Template bodies of ResourcesManager.h; included at its end, not on its own.
#pragma once

#include <string>
#include <utility>

#include "engine/core/Log.h"

template <class T>
std::shared_ptr<T> ResourcesManager::GetResources(const std::string& name) {
    const std::string fullPath = kPackagePrefix + name;
    std::shared_ptr<T> asset = engine::Assets::LoadFromPackage<T>(fullPath);
    if (!testAssetBundle) engine::Log::Info("Android GetResources:" + fullPath);
    return asset;
}

template <class T>
void ResourcesManager::GetResourcesAsync(const std::string& name,
                                         std::function<void(std::shared_ptr<T>)> callback) {
    const std::string fullPath = kPackagePrefix + name;
    auto request = engine::Assets::LoadFromPackageAsync<T>(fullPath);
    engine::Log::Info("Async GetResources:" + fullPath);
    // Weak: the request holds this continuation, and is kept alive by the
    // completion that runs it.
    std::weak_ptr<engine::AssetRequest<T>> weakRequest = request;
    request->OnCompleted([weakRequest, callback = std::move(callback)] {
        if (!callback) return;
        auto finished = weakRequest.lock();
        callback(finished ? finished->asset : nullptr);
    });
}
