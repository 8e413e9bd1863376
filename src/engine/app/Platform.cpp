/*
 * Answers questions about the build, folders, clipboard and machine from one process-wide state,
 * which the setters fill and which falls back to defaults where nothing was set. The screen size
 * is the exception: it is passed through to the render system. Opening a URL runs through a
 * character check and then a replaceable spawner. The state has no lock, so its callers must stay
 * on one thread.
 */
#include "engine/app/Platform.h"

#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <SDL.h>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/StoredSettings.h"

#ifndef MUSTER_VERSION_TEXT
#define MUSTER_VERSION_TEXT "0.0.0"
#endif
#ifndef MUSTER_PACKAGE_ID
#define MUSTER_PACKAGE_ID "com.muster.unknown"
#endif

extern char** environ;

namespace engine {
namespace {

constexpr bool kDevelopmentBuild =
#ifdef MUSTER_DEVELOPMENT_BUILD
    true;
#else
    false;
#endif

constexpr glm::ivec2 kDefaultScreen{540, 960};

struct State {
    // Starts at the build's own value, so the flag is right even before SetFlags runs.
    bool development = kDevelopmentBuild;
    bool editor = false;
    // Empty means not set: PersistentDataPath then asks for the default directory on each call.
    std::filesystem::path persistent;
    Platform::Spawner spawner;
    std::string clipboard;
    bool windowAvailable = false;
};

// Every access goes through here, so the state is built on first use and its reset is registered
// along with it.
State& S() {
    MUSTER_REGISTER_RESET("Platform", Engine, &Platform::ResetForTests);
    static State state;
    return state;
}

// The opener is not waited for; a detached waiter reaps it so it does not linger as a zombie. (Ignoring
// SIGCHLD instead would break every other waitpid and system() of the process.)
bool SystemSpawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to the caller's strings, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno, so rc is what
    // strerror gets.
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        Log::Error("OpenURL: cannot start " + argv[0] + ": " + std::strerror(rc));
        return false;
    }
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    // True means the program was started, not that it succeeded in opening anything.
    return true;
}

// Accepts 0x20 to 0x7e, so a space passes and DEL does not. An empty text passes as well, which is
// why OpenURL tests for that first.
bool IsPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f;
    });
}

}  // namespace

bool Platform::IsDevelopmentBuild() {
    return S().development;
}
bool Platform::IsEditor() {
    return S().editor;
}

void Platform::SetFlags(bool development, bool editor) {
    // The Debug configuration is a development build whatever the command line says.
    S().development = kDevelopmentBuild || development;
    S().editor = editor;
}

std::string_view Platform::VersionText() {
    return MUSTER_VERSION_TEXT;
}
std::string_view Platform::PackageId() {
    return MUSTER_PACKAGE_ID;
}

std::filesystem::path Platform::DataPath() {
    return Assets::BuiltinRoot();
}

std::filesystem::path Platform::PersistentDataPath() {
    return S().persistent.empty() ? DefaultDataDirectory() : S().persistent;
}

void Platform::SetPersistentDataPath(std::filesystem::path folder) {
    S().persistent = std::move(folder);
}

bool Platform::OpenURL(std::string_view url) {
    if (url.empty()) {
        Log::Error("OpenURL: the URL is empty");
        return false;
    }
    if (!IsPrintableAscii(url)) {
        Log::Error("OpenURL: refusing a URL with control or non-ASCII characters");
        return false;
    }
    std::vector<std::string> argv{"xdg-open", std::string(url)};
    bool started = S().spawner ? S().spawner(argv) : SystemSpawn(argv);
    // With the system spawner a failure logs two lines: the cause there, the URL here.
    if (!started) Log::Error("OpenURL: could not open " + std::string(url));
    return started;
}

void Platform::SetSpawner(Spawner spawner) {
    S().spawner = std::move(spawner);
}

std::string Platform::GetClipboard() {
    // The flag alone is not enough: SDL's clipboard calls need the video subsystem, which may not
    // be running.
    if (S().windowAvailable && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (SDL_HasClipboardText() == SDL_TRUE) {
            char* text = SDL_GetClipboardText();
            std::string result = text != nullptr ? text : "";
            // SDL hands over memory that the caller must free, so the text is copied into result
            // first.
            SDL_free(text);
            return result;
        }
        return std::string();
    }
    return S().clipboard;
}

void Platform::SetClipboard(std::string_view text) {
    if (S().windowAvailable && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // The copy gives SDL the null-terminated text that a string_view does not promise; 0 is
        // SDL's success code.
        if (SDL_SetClipboardText(std::string(text).c_str()) == 0) return;
        Log::Warning(std::string("clipboard: the system clipboard refused the text (") + SDL_GetError() +
                     "); kept in the app");
    }
    S().clipboard = std::string(text);
}

void Platform::SetWindowAvailable(bool available) {
    S().windowAvailable = available;
}

int Platform::SystemMemorySizeMB() {
    // SDL's answer first (what the game sees on every platform SDL runs on), the kernel's otherwise.
    if (const int sdl = SDL_GetSystemRAM(); sdl > 0) return sdl;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // totalram counts blocks of mem_unit bytes and is widened before the product: 4194304 blocks
    // of 4096 bytes make 17179869184 bytes, or 16384 MB.
    unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    return static_cast<int>(bytes / (1024ull * 1024ull));
}

// The size itself lives with the render system, which cameras read; the app sets it here.
glm::ivec2 Platform::ScreenSize() {
    return render::RenderSystem::ScreenSize();
}

void Platform::SetScreenSize(glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0) return;  // a minimised window reports 0: keep the last real size
    render::RenderSystem::SetScreenSize(size);
}

bool Platform::IsTablet() {
    return IsTabletAspect(ScreenSize());
}

bool Platform::IsTabletAspect(glm::ivec2 size) {
    // Keeps the division below away from zero; an unusable size counts as not a tablet.
    if (size.x <= 0 || size.y <= 0) return false;
    // Sorting the sides makes orientation irrelevant: 1536x2048 and 2048x1536 both give 1.33, a
    // tablet, while 540x960 gives 1.78 and is not.
    float longSide = static_cast<float>(std::max(size.x, size.y));
    float shortSide = static_cast<float>(std::min(size.x, size.y));
    // 4:3 is 1.33, 3:2 is 1.5, phones are 16:9 (1.78) or longer.
    return longSide / shortSide < 1.45f;
}

void Platform::ResetForTests() {
    // Replaces the whole state, so a field added to State is reset through its initialiser. The
    // screen size lives outside it and needs its own call.
    S() = State{};
    render::RenderSystem::SetScreenSize(kDefaultScreen);
}

}  // namespace engine
