// Template bodies of Assets.h; included at its end, not on its own. They work
// for any asset kind with an AssetDecoder specialization.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace assets_detail {

// One place that turns a failed or throwing decoder into a log line and nullptr:
// on the worker an escaping exception would end the process.
template <class T>
std::shared_ptr<T> DecodeOrLog(std::vector<uint8_t>&& bytes, const std::string& path) {
    try {
        std::shared_ptr<T> asset = AssetDecoder<T>::Decode(std::move(bytes), path);
        if (!asset) Log::Warning("Assets: could not decode " + path);
        return asset;
    } catch (const std::exception& e) {
        Log::Warning("Assets: could not decode " + path + ": " + e.what());
        return nullptr;
    }
}

}  // namespace assets_detail

template <class T>
std::shared_ptr<T> Assets::LoadBuiltin(std::string_view path) {
    std::string resolved;
    auto bytes = ReadBuiltinWithExtensions(path, AssetDecoder<T>::Extensions(), &resolved);
    if (!bytes) return nullptr;
    return assets_detail::DecodeOrLog<T>(std::move(*bytes), resolved);
}

template <class T>
std::shared_ptr<T> Assets::LoadFromPackage(std::string_view fullPath) {
    auto bytes = ReadPackage(fullPath);
    if (!bytes) return nullptr;
    return assets_detail::DecodeOrLog<T>(std::move(*bytes), std::string(fullPath));
}

template <class T>
std::shared_ptr<AssetRequest<T>> Assets::LoadFromPackageAsync(std::string_view fullPath) {
    auto request = std::make_shared<AssetRequest<T>>();
    // The worker only reads and decodes; the request itself is touched on the
    // main thread alone, and the worker hands its reference over in the post.
    RunInBackground([request, path = std::string(fullPath)]() mutable {
        std::shared_ptr<T> asset = LoadFromPackage<T>(path);
        PostToMainThread([request = std::move(request), asset = std::move(asset)]() mutable {
            request->asset = std::move(asset);
            request->Complete();
        });
    });
    return request;
}

template <class T>
std::shared_ptr<AssetRequest<T>> Assets::LoadBuiltinAsync(std::string_view path) {
    auto request = std::make_shared<AssetRequest<T>>();
    RunInBackground([request, path = std::string(path)]() mutable {
        std::shared_ptr<T> asset = LoadBuiltin<T>(path);
        PostToMainThread([request = std::move(request), asset = std::move(asset)]() mutable {
            request->asset = std::move(asset);
            request->Complete();
        });
    });
    return request;
}

}  // namespace engine
