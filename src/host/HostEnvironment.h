// HostEnvironment: what the desktop stand-in of the Android host needs to know about where it runs:
// the desktop editor flag, the screen size, a forced network state, and the hook that makes a
// vibration visible (the app may shake the view). Set by the app at start-up and by tests.
// Not the host's methods themselves (HostActivity, HostUtility).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace host {

class HostEnvironment {
  public:
    // In the development environment (the desktop editor) most activity calls are skipped.
    static void SetEditor(bool editor);
    static bool IsEditor();

    // Screen size in pixels; 540x960 until set.
    static void SetScreenSize(int width, int height);
    static int ScreenWidth();
    static int ScreenHeight();

    // Forces the connection state (tests); nullopt asks the network interfaces again.
    // MUSTER_FORCE_OFFLINE=1 in the environment forces it off as well.
    static void SetNetworkOverride(std::optional<bool> connected);
    static std::optional<bool> NetworkOverride();

    // Installed memory in megabytes as the device reports it (tests); nullopt asks the system.
    static void SetSystemMemoryOverride(std::optional<int64_t> megabytes);
    static std::optional<int64_t> SystemMemoryOverride();

    // Called with the length of every vibration the host performs.
    using VibrationHook = std::function<void(int64_t milliseconds)>;
    static void SetVibrationHook(VibrationHook hook);
    static void NotifyVibration(int64_t milliseconds);

    // Back to the defaults above (test harness only).
    static void ResetForTests();
};

}  // namespace host
