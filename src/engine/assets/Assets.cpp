/*
 * Reads game assets from a folder on disk or from one mounted PhysicsFS archive, and turns the
 * bytes into text or picture objects. Background work goes through a single worker thread whose
 * jobs run in queue order; finished work reaches the main thread through the dispatcher. The
 * worker, the archive path and the built-in root live in one lazily built state object. PhysicsFS
 * is started by the first mount and shut down when that object is destroyed, after the worker has
 * been joined. Read failures are logged and returned as empty results.
 */
#include "engine/assets/Assets.h"

#include <physfs.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Asks Linux for the running binary's real path, so the result does not depend on where the game
// was started. If the link cannot be read, the working directory stands in.
fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::current_path(ec);
    return exe.parent_path();
}

// A data-driven path must never reach outside the built-in folder.
bool IsSafeBuiltinPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // Compares whole segments between slashes, so "a/../b" is refused while "a..b/c" passes. The
    // bound is <= so that a path ending in a slash gets one last, empty segment; start then
    // becomes size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Sizes the buffer first and reads it in one go. An empty file gives an empty vector, which
// differs from nullopt; a file that shrank after its size was taken gives nullopt, not a partly
// filled buffer.
std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

std::string PhysfsError() {
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

std::string StbError() {
    const char* text = stbi_failure_reason();
    return text ? text : "unknown error";
}

// One background thread with a first-in first-out job queue: a mount queued
// before a load is done before that load starts.
class Worker {
  public:
    ~Worker() { Stop(); }

    void Run(std::function<void()> job) {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
        if (!running) {
            // Assigning to a std::thread that is still joinable ends the process, so the old one
            // is joined first. Holding the mutex here cannot deadlock: running is cleared under it
            // as the loop's last step.
            if (thread.joinable()) thread.join();  // an idle thread that already left its loop
            running = true;
            thread = std::thread([this] { Loop(); });
        }
        wake.notify_one();
    }

    // Lets the queue drain, then joins. With no thread started it returns at once, so repeated
    // calls are harmless.
    void Stop() {
        std::thread finishing;
        {
            std::lock_guard lock(mutex);
            if (!thread.joinable()) return;
            if (thread.get_id() == std::this_thread::get_id())
                throw std::logic_error(
                    "Assets::Shutdown called from a background job; call it on the main thread");
            stopping = true;
            // The handle is moved out so that the join can happen without the mutex. Loop needs
            // the mutex to take its remaining jobs, and joining with it held would never return.
            finishing = std::move(thread);
        }
        wake.notify_all();
        finishing.join();
        std::lock_guard lock(mutex);
        // Cleared only after the join; otherwise the old thread could miss the request and go back
        // to waiting.
        stopping = false;
    }

    // Blocks until every queued job has run (headless runs use it for determinism).
    void WaitIdle() {
        std::unique_lock lock(mutex);
        if (thread.joinable() && thread.get_id() == std::this_thread::get_id())
            throw std::logic_error("Assets::WaitForBackgroundWork called from a background job");
        // Both tests are needed: a job leaves the queue before it runs, so an empty queue alone
        // may still mean one job in progress.
        idle.wait(lock, [this] { return jobs.empty() && busy == 0; });
    }

  private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                // Tests the queue, not the stopping flag. With three jobs queued when Stop is
                // called, all three run before the thread leaves.
                if (jobs.empty()) {  // stopping, and everything queued has run
                    running = false;
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
                ++busy;
            }
            // The job runs without the mutex, so it may queue more work and other threads can call
            // Run meanwhile. A standard exception is logged here because one escaping the thread
            // function would end the process; the worker then goes on to the next job.
            try {
                job();
            } catch (const std::exception& e) {
                Log::Error(std::string("Assets: a background job failed: ") + e.what());
            }
            {
                std::lock_guard lock(mutex);
                --busy;
            }
            idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // Jobs taken from the queue but not yet finished: 0 or 1, as there is one thread. Guarded by
    // mutex, like the queue and the flags.
    int busy = 0;
    std::deque<std::function<void()>> jobs;
    bool running = false;
    bool stopping = false;
    std::thread thread;
};

struct AssetsState {
    AssetsState() : builtinRoot(ExecutableFolder() / "builtin") {
        // The worker posts to the dispatcher and writes to the log until it is
        // joined in our destructor, so both must be built first (and so torn
        // down after us).
        MainThreadDispatcher::Get();
        Log::Unsubscribe(0);  // ids start at 1: this only builds the log's state
    }

    ~AssetsState() {
        // Jobs may be inside PhysicsFS calls, so they must end before it is shut down. Stop comes
        // before the lock because those jobs need the same lock to finish.
        worker.Stop();
        std::lock_guard lock(physfsMutex);
        if (PHYSFS_isInit()) PHYSFS_deinit();
    }

    // Main thread only.
    fs::path builtinRoot;

    // Every PhysicsFS call is made under this lock.
    std::mutex physfsMutex;
    // The exact string given to PHYSFS_mount, kept because PHYSFS_unmount finds the archive by it.
    // Read and written under physfsMutex.
    std::string mountedPackage;  // empty when none

    Worker worker;
};

AssetsState& State() {
    // The order matters: a mount still in the queue runs during Shutdown, so the unmount after it
    // also removes that package.
    MUSTER_REGISTER_RESET("Assets", Assets, [] {
        Assets::Shutdown();
        Assets::UnmountPackage();
    });
    static AssetsState state;
    return state;
}

// Caller holds physfsMutex.
bool EnsurePhysfs(std::string* reason) {
    // Starting on demand means that a run which never mounts a package never starts PhysicsFS. The
    // reason is written only on failure.
    if (PHYSFS_isInit()) return true;
    if (PHYSFS_init(nullptr)) return true;
    *reason = "cannot start PhysicsFS: " + PhysfsError();
    return false;
}

}  // namespace

// ---- decoders --------------------------------------------------------------

std::shared_ptr<TextAsset> AssetDecoder<TextAsset>::Decode(std::vector<uint8_t>&& bytes,
                                                           const std::string& path) {
    auto asset = std::make_shared<TextAsset>();
    asset->path = path;
    // Takes over the buffer without copying or checking it, so any bytes, even none, make a valid
    // text asset.
    asset->bytes = std::move(bytes);
    return asset;
}

std::span<const std::string_view> AssetDecoder<TextAsset>::Extensions() {
    // The empty entry stands for the path as given, which the built-in lookup already tries first.
    // "items" is then looked for as "items", "items.bytes", "items.txt", "items.json" and
    // "items.csv".
    static constexpr std::array<std::string_view, 5> kExtensions{"", ".bytes", ".txt", ".json", ".csv"};
    return kExtensions;
}

std::shared_ptr<Sprite> AssetDecoder<Sprite>::Decode(std::vector<uint8_t>&& bytes, const std::string& path) {
    // Pictures bigger than this are a content mistake, not something to allocate for.
    constexpr int kMaxSide = 8192;
    static constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    // stb_image recognises more formats than these two, so the leading bytes decide what is let
    // through. The size tests come first to keep short input from being read past its end.
    const bool png = bytes.size() >= kPngSignature.size() &&
                     std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    if (!png && !jpeg) {
        Log::Warning("Sprite: " + path + " is neither a PNG nor a JPEG picture");
        return nullptr;
    }
    // stb_image takes the length as an int; this check keeps the cast below from overflowing.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        Log::Warning("Sprite: " + path + " is too large a file");
        return nullptr;
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // Reads only the header, so the side limit is applied before memory for the pixels is
    // requested. At the limit, 8192 x 8192 x 4 is 268,435,456 bytes.
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        Log::Warning("Sprite: " + path + ": " + StbError());
        return nullptr;
    }
    if (width > kMaxSide || height > kMaxSide) {
        Log::Warning("Sprite: " + path + " is " + std::to_string(width) + "x" + std::to_string(height) +
                     ", larger than " + std::to_string(kMaxSide) + " on a side");
        return nullptr;
    }
    // The final 4 makes stb_image return RGBA whatever the file holds, while channels reports the
    // file's own count and must not be used for sizing. The deleter frees the pixels even if the
    // copy below throws.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
    if (!pixels) {
        Log::Warning("Sprite: " + path + ": " + StbError());
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->path = path;
    sprite->width = width;
    sprite->height = height;
    // A 100x50 picture gives 20,000 bytes. The factors are widened before multiplying, so the
    // product is not computed in int.
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    sprite->rgba.assign(pixels.get(), pixels.get() + size);
    return sprite;
}

std::span<const std::string_view> AssetDecoder<Sprite>::Extensions() {
    static constexpr std::array<std::string_view, 2> kExtensions{".png", ".jpg"};
    return kExtensions;
}

// ---- built-in resources ----------------------------------------------------

void Assets::SetBuiltinRoot(const std::filesystem::path& folder) {
    State().builtinRoot = folder;
}

const std::filesystem::path& Assets::BuiltinRoot() {
    return State().builtinRoot;
}

std::optional<std::vector<uint8_t>> Assets::ReadBuiltin(std::string_view path) {
    // No extensions are passed, so only the exact path is tried.
    return ReadBuiltinWithExtensions(path, {}, nullptr);
}

std::optional<std::vector<uint8_t>> Assets::ReadBuiltinWithExtensions(
    std::string_view path, std::span<const std::string_view> extensions, std::string* resolved) {
    if (!IsSafeBuiltinPath(path)) {
        Log::Error("Assets: rejected built-in path \"" + std::string(path) +
                   "\": it must be relative and must not contain \"..\"");
        return std::nullopt;
    }
    const fs::path& root = BuiltinRoot();
    // Extensions are appended, never swapped: "ui/logo" with the sprite list tries "ui/logo",
    // "ui/logo.png", then "ui/logo.jpg", and the first regular file wins. An empty extension is
    // skipped since it would repeat the exact path.
    std::vector<std::string> candidates{std::string(path)};
    for (std::string_view extension : extensions) {
        if (!extension.empty()) candidates.push_back(std::string(path) + std::string(extension));
    }
    for (const std::string& candidate : candidates) {
        const fs::path file = root / candidate;
        std::error_code ec;
        // A folder with the candidate's name is passed over, so "ui" can still find "ui.png"
        // beside a folder "ui".
        if (!fs::is_regular_file(file, ec)) continue;
        auto bytes = ReadWholeFile(file);
        if (!bytes) {
            Log::Error("Assets: could not read built-in resource " + file.string());
            // A file that exists but cannot be read ends the search; a later extension is not used
            // in its place.
            return std::nullopt;
        }
        // Reports the candidate that matched, relative to the root and with its extension.
        if (resolved) *resolved = candidate;
        return bytes;
    }
    Log::Warning("Assets: no built-in resource " + std::string(path) + " in " + root.string());
    return std::nullopt;
}

// ---- the content package ---------------------------------------------------

bool Assets::MountPackage(const std::filesystem::path& packageFile) {
    std::error_code ec;
    if (!fs::exists(packageFile, ec)) {
        Log::Error("Assets: content package not found: " + packageFile.string());
        return false;
    }
    if (!fs::is_regular_file(packageFile, ec)) {
        Log::Error("Assets: not a content package: " + packageFile.string() + " (not a file)");
        return false;
    }
    // Made absolute and normalised so that different spellings compare equal: "/data/x/../a.zip"
    // and "/data/a.zip" both become "/data/a.zip", and the second mount returns early.
    const std::string path = fs::absolute(packageFile, ec).lexically_normal().string();
    std::string reason;
    {
        AssetsState& state = State();
        std::lock_guard lock(state.physfsMutex);
        if (path == state.mountedPackage) return true;
        if (EnsurePhysfs(&reason)) {
            // The new package goes in before the old one leaves, so a failed
            // mount keeps the package that was open.
            if (PHYSFS_mount(path.c_str(), "/", 1)) {
                if (!state.mountedPackage.empty()) PHYSFS_unmount(state.mountedPackage.c_str());
                state.mountedPackage = path;
                return true;
            }
            reason = PhysfsError();
        }
    }
    Log::Error("Assets: not a content package: " + packageFile.string() + " (" + reason + ")");
    return false;
}

std::shared_ptr<AsyncOperation> Assets::MountPackageAsync(const std::filesystem::path& packageFile) {
    auto operation = std::make_shared<AsyncOperation>();
    RunInBackground([operation, packageFile]() mutable {
        // The result is not passed on: the operation completes after a failed mount too, so
        // completion alone does not mean that the package is open.
        MountPackage(packageFile);
        PostToMainThread([operation = std::move(operation)] { operation->Complete(); });
    });
    return operation;
}

bool Assets::IsPackageMounted() {
    AssetsState& state = State();
    std::lock_guard lock(state.physfsMutex);
    return !state.mountedPackage.empty();
}

bool Assets::PackageHas(std::string_view fullPath) {
    const std::string path(fullPath);
    AssetsState& state = State();
    std::lock_guard lock(state.physfsMutex);
    // The mounted test comes first because PhysicsFS may not have been started yet. A path with a
    // NUL is refused since c_str() would cut it there and ask about a different, shorter name.
    if (state.mountedPackage.empty() || path.find('\0') != std::string::npos) return false;
    PHYSFS_Stat stat{};
    return PHYSFS_stat(path.c_str(), &stat) != 0 && stat.filetype == PHYSFS_FILETYPE_REGULAR;
}

void Assets::UnmountPackage() {
    AssetsState& state = State();
    std::lock_guard lock(state.physfsMutex);
    if (state.mountedPackage.empty()) return;
    PHYSFS_unmount(state.mountedPackage.c_str());
    state.mountedPackage.clear();
}

std::optional<std::vector<uint8_t>> Assets::ReadPackage(std::string_view fullPath) {
    const std::string path(fullPath);
    std::string problem;
    {
        // The lock covers the lookup and the whole read, so a package cannot be swapped halfway.
        // Failures only set the problem text; the log line is written after the lock is released.
        AssetsState& state = State();
        std::lock_guard lock(state.physfsMutex);
        PHYSFS_Stat stat{};
        if (state.mountedPackage.empty()) {
            problem = "no package is mounted";
        } else if (path.find('\0') != std::string::npos) {
            problem = "bad path";
        } else if (!PHYSFS_stat(path.c_str(), &stat)) {
            problem = PhysfsError();
        } else if (stat.filetype != PHYSFS_FILETYPE_REGULAR) {
            problem = "not a file";
        } else if (PHYSFS_File* file = PHYSFS_openRead(path.c_str()); !file) {
            problem = PhysfsError();
        } else {
            // Declared after the lock, so the file closes before the lock is released. PhysicsFS
            // refuses to unmount an archive that still has open files.
            std::unique_ptr<PHYSFS_File, int (*)(PHYSFS_File*)> closer(file, PHYSFS_close);
            const PHYSFS_sint64 length = PHYSFS_fileLength(file);
            // The length comes from the archive, so the allocation may fail; catching that turns
            // an oversized entry into a logged nullopt.
            try {
                if (length < 0) throw std::length_error("unknown length");
                std::vector<uint8_t> bytes(static_cast<size_t>(length));
                const PHYSFS_sint64 got = PHYSFS_readBytes(file, bytes.data(), bytes.size());
                if (got == length) return bytes;
                problem = "short read: " + PhysfsError();
            } catch (const std::exception& e) {
                problem = std::string("cannot hold it: ") + e.what();
            }
        }
    }
    Log::Warning("Assets: package has no entry " + path + " (" + problem + ")");
    return std::nullopt;
}

// ---- background work -------------------------------------------------------

void Assets::WaitForBackgroundWork() {
    State().worker.WaitIdle();
}

void Assets::Shutdown() {
    State().worker.Stop();
}

void Assets::RunInBackground(std::function<void()> work) {
    State().worker.Run(std::move(work));
}

void Assets::PostToMainThread(std::function<void()> work) {
    MainThreadDispatcher::Get().Post(std::move(work));
}

}  // namespace engine
