// Assets: built-in resources (a folder beside the binary) and the content
// package (a zip mounted read-only through PhysicsFS), loaded synchronously or
// in the background. A missing or undecodable asset yields nullptr and a log
// line, never a crash. Not for the stored settings or the player's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine {

// Raw bytes of a file; data tables are read from it.
struct TextAsset {
    std::string path;
    std::vector<uint8_t> bytes;
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// A decoded picture, 8-bit RGBA rows top to bottom.
struct Sprite {
    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// How an asset kind is made from bytes. Each kind specializes it beside its
// own type (TextAsset and Sprite here; templates in core):
//   static std::shared_ptr<T> Decode(std::vector<uint8_t>&& bytes, const std::string& path);
//   static std::span<const std::string_view> Extensions();  // tried after the exact path
// Decode runs on a worker thread for background loads: it must not touch the scene.
// It returns nullptr (or throws std::exception) for bytes that are not a valid
// asset; the loader then logs the path and yields nullptr.
template <class T>
struct AssetDecoder;

template <>
struct AssetDecoder<TextAsset> {
    static std::shared_ptr<TextAsset> Decode(std::vector<uint8_t>&& bytes, const std::string& path);
    static std::span<const std::string_view> Extensions();
};

template <>
struct AssetDecoder<Sprite> {
    static std::shared_ptr<Sprite> Decode(std::vector<uint8_t>&& bytes, const std::string& path);
    static std::span<const std::string_view> Extensions();
};

// A background load: Complete() runs on the main thread, `asset` is then set
// (nullptr when the asset was missing or did not decode).
template <class T>
class AssetRequest : public AsyncOperation {
  public:
    std::shared_ptr<T> asset;
};

class Assets {
  public:
    // Folder of the built-in resources.
    static void SetBuiltinRoot(const std::filesystem::path& folder);
    static const std::filesystem::path& BuiltinRoot();

    // Mounts the content package (a zip) read-only; false and a log line when
    // the file is missing or not a package.
    static bool MountPackage(const std::filesystem::path& packageFile);
    // The same on a worker thread; completes on the main thread.
    static std::shared_ptr<AsyncOperation> MountPackageAsync(const std::filesystem::path& packageFile);
    static bool IsPackageMounted();
    // Whether the mounted package holds a file at `fullPath`; quiet, for callers with a fallback.
    static bool PackageHas(std::string_view fullPath);
    static void UnmountPackage();

    // Raw reads; nullopt when absent.
    static std::optional<std::vector<uint8_t>> ReadBuiltin(std::string_view path);
    static std::optional<std::vector<uint8_t>> ReadPackage(std::string_view fullPath);

    // Built-in resource by path: the exact path, then the path with each of
    // the kind's extensions.
    template <class T>
    static std::shared_ptr<T> LoadBuiltin(std::string_view path);

    // Package entry by its full path inside the package.
    template <class T>
    static std::shared_ptr<T> LoadFromPackage(std::string_view fullPath);

    // Reads and decodes on a worker; completes on the main thread through the
    // main-thread dispatcher, in a later frame.
    template <class T>
    static std::shared_ptr<AssetRequest<T>> LoadFromPackageAsync(std::string_view fullPath);
    // A built-in resource (as LoadBuiltin) read and decoded on the worker, completed likewise.
    template <class T>
    static std::shared_ptr<AssetRequest<T>> LoadBuiltinAsync(std::string_view path);

    // Lets the background jobs already queued finish (their completions are
    // posted), then stops and joins the worker; the next background load
    // starts it again. Main thread only; also runs at process exit.
    // Blocks until every background read and decode queued so far is done; their
    // completions are then waiting in the main-thread dispatcher. Headless runs
    // call it each frame so a background load always completes in the next frame.
    static void WaitForBackgroundWork();
    static void Shutdown();

  private:
    static std::optional<std::vector<uint8_t>> ReadBuiltinWithExtensions(
        std::string_view path, std::span<const std::string_view> extensions, std::string* resolved);
    static void RunInBackground(std::function<void()> work);
    static void PostToMainThread(std::function<void()> work);
};

}  // namespace engine

#include "engine/assets/Assets.inl"
