/*
 * Keeps the host's facts in one State object that lives as long as the process, and passes
 * vibrations on to an optional hook. Every setter and getter goes through Current(), so a change
 * is seen by the next read anywhere in the program. The two overrides stay optional because an
 * unset value tells the reader to ask the real system instead.
 */
#include "host/HostEnvironment.h"

#include "engine/core/ResetRegistry.h"

#include <utility>

namespace host {

namespace {

struct State {
    bool editor = false;
    int screenWidth = 540;
    int screenHeight = 960;
    std::optional<bool> networkOverride;
    std::optional<int64_t> memoryOverride;
    HostEnvironment::VibrationHook vibrationHook;
};

State& Current() {
    MUSTER_REGISTER_RESET("HostEnvironment", Game, &HostEnvironment::ResetForTests);
    static State state;
    return state;
}

}  // namespace

void HostEnvironment::SetEditor(bool editor) {
    Current().editor = editor;
}
bool HostEnvironment::IsEditor() {
    return Current().editor;
}

void HostEnvironment::SetScreenSize(int width, int height) {
    Current().screenWidth = width;
    Current().screenHeight = height;
}
int HostEnvironment::ScreenWidth() {
    return Current().screenWidth;
}
int HostEnvironment::ScreenHeight() {
    return Current().screenHeight;
}

void HostEnvironment::SetNetworkOverride(std::optional<bool> connected) {
    Current().networkOverride = connected;
}
std::optional<bool> HostEnvironment::NetworkOverride() {
    return Current().networkOverride;
}

void HostEnvironment::SetSystemMemoryOverride(std::optional<int64_t> megabytes) {
    Current().memoryOverride = megabytes;
}
std::optional<int64_t> HostEnvironment::SystemMemoryOverride() {
    return Current().memoryOverride;
}

void HostEnvironment::SetVibrationHook(VibrationHook hook) {
    Current().vibrationHook = std::move(hook);
}
void HostEnvironment::NotifyVibration(int64_t milliseconds) {
    // An empty std::function would throw when called, so without a hook the vibration is dropped
    // here.
    if (Current().vibrationHook) Current().vibrationHook(milliseconds);
}

void HostEnvironment::ResetForTests() {
    // A fresh State brings back the initialisers above, and also drops the hook and both
    // overrides.
    Current() = State{};
}

}  // namespace host
