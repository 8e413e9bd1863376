// Platform: what the game may ask of the app about itself and the device: build flags, version text,
// package identifier, data folders, opening a URL, the clipboard, system memory, screen size.
// Not the frame loop (App) and not input. Main thread only; the App fills it in at start-up.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class Platform {
  public:
    // Starts a program with exactly these arguments (argv[0] is the program, looked up in PATH), without a
    // shell and without waiting for it; false when it could not be started.
    using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

    // ---- build flags and facts ----
    // A development build: the Debug configuration, or --development.
    static bool IsDevelopmentBuild();
    // Running as the desktop editor (--editor).
    static bool IsEditor();
    static void SetFlags(bool development, bool editor);
    // "1.0.4" in this build.
    static std::string_view VersionText();
    static std::string_view PackageId();

    // ---- folders ----
    // Where the read-only built-in resources live (beside the binary).
    static std::filesystem::path DataPath();
    // Where the player's files live (the stored settings): --data-dir, else the default data directory.
    static std::filesystem::path PersistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path folder);

    // ---- desktop ----
    // Opens the URL with the desktop opener (xdg-open), the URL as one argument, never through a shell.
    // An empty URL or one with control or non-ASCII characters is logged and refused (false).
    static bool OpenURL(std::string_view url);
    // Replaces how programs are started (tests); an empty function restores posix_spawnp.
    static void SetSpawner(Spawner spawner);

    // The system clipboard while a window is open; an in-process one otherwise (headless runs).
    static std::string GetClipboard();
    static void SetClipboard(std::string_view text);
    // The App says whether a window (and so the SDL clipboard) is there.
    static void SetWindowAvailable(bool available);

    // ---- device ----
    // Total memory of the machine in MB; 0 when the system does not tell.
    static int SystemMemorySizeMB();
    // The drawable size in pixels; headless: the configured size (540x960 unless set).
    static glm::ivec2 ScreenSize();
    static void SetScreenSize(glm::ivec2 size);
    // A screen whose aspect (long side over short side) is near 4:3 counts as a tablet.
    static bool IsTablet();
    static bool IsTabletAspect(glm::ivec2 size);

    // Defaults back: flags from the build, default folders and size, system spawner, empty clipboard.
    static void ResetForTests();
};

}  // namespace engine
