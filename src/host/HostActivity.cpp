/*
 * Keeps one lazily created activity object for the process and answers the game's device calls
 * through it. Most calls first ask HostEnvironment whether this is the editor and return early
 * there, before any logging or state change. Outside it, requests end as log lines, a stored flag
 * or a granted permission, while vibration also reaches a hook. Granted permissions, the light and
 * advertisement flags and the back handler live in the object, so a reset drops them together.
 */
#include "host/HostActivity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "host/HostEnvironment.h"
#include "host/NetworkInterfaces.h"

namespace host {

namespace {

std::unique_ptr<HostActivity>& Held() {
    static std::unique_ptr<HostActivity> activity;
    return activity;
}

// Only the exact text "1" counts: "true", "01" or an unset variable leave the network check to go
// on.
bool ForcedOfflineByEnvironment() {
    const char* value = std::getenv("MUSTER_FORCE_OFFLINE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

HostActivity& HostActivity::currentActivity() {
    if (!Held()) Held() = std::make_unique<HostActivity>();
    return *Held();
}

MUSTER_REGISTER_RESET("HostActivity", Game, &HostActivity::ResetForTests);

// References taken earlier from currentActivity() dangle after this; the next call there builds a
// new object.
void HostActivity::ResetForTests() {
    Held().reset();
}

void HostActivity::onBackPressed() {
    // Calling an empty std::function would throw, so with no handler the key does nothing.
    if (backPressed) backPressed();
}

bool HostActivity::isNetworkConnected() {
    if (HostEnvironment::IsEditor()) return true;
    // Tests whether an override is set, not its value: one holding false returns false here, and
    // one holding true wins over the environment variable.
    if (auto forced = HostEnvironment::NetworkOverride()) return *forced;
    if (ForcedOfflineByEnvironment()) return false;
    return NetworkInterfaces::AnyUsable();
}

void HostActivity::doVibrator(int64_t milliseconds) {
    if (HostEnvironment::IsEditor()) return;
    if (milliseconds <= 0) {
        engine::Log::Warning("[Host] doVibrator: no vibration of " + std::to_string(milliseconds) + " ms");
        return;
    }
    // A line on every hit of a battle: made in place rather than in a new string.
    char line[48];
    const int length =
        std::snprintf(line, sizeof line, "[Host] vibrate %lld ms", static_cast<long long>(milliseconds));
    // snprintf returns a negative number on failure, which max turns into an empty line. The
    // longest text, 15 + 19 digits + 3 = 37 characters, fits the 48 bytes.
    engine::Log::Info(std::string_view(line, static_cast<std::size_t>(std::max(length, 0))));
    HostEnvironment::NotifyVibration(milliseconds);
}

void HostActivity::cancelVibrator() {
    if (HostEnvironment::IsEditor()) return;
    engine::Log::Info("[Host] vibration cancelled");
}

void HostActivity::IsPlayingRewardAdOrInsertAd(bool playing) {
    playingAd = playing;
    engine::Log::Info(std::string("[Host] advertisement on screen: ") + (playing ? "true" : "false"));
}

bool HostActivity::havePermission(const std::string& permission) {
    if (HostEnvironment::IsEditor()) return false;
    return granted.count(permission) != 0;
}

void HostActivity::requestPermission(const std::string& permission) {
    if (HostEnvironment::IsEditor()) return;
    if (permission.empty()) {
        engine::Log::Warning("[Host] requestPermission: no permission named");
        return;
    }
    granted.insert(permission);
    engine::Log::Info("[Host] permission granted: " + permission);
}

void HostActivity::goToSetting() {
    if (HostEnvironment::IsEditor()) return;
    engine::Log::Info("[Host] open the app's system settings");
}

void HostActivity::OpenGallery() {
    engine::Log::Info("[Host] open the picture gallery");
}

void HostActivity::refreshGallery(const std::string& filePath) {
    if (HostEnvironment::IsEditor()) return;
    if (filePath.empty()) {
        engine::Log::Warning("[Host] refreshGallery: no file named");
        return;
    }
    engine::Log::Info("[Host] gallery refreshed: " + filePath);
}

void HostActivity::turnLightStaus(bool on) {
    if (HostEnvironment::IsEditor()) return;
    lightOn = on;
    engine::Log::Info(std::string("[Host] camera light ") + (on ? "on" : "off"));
}

}  // namespace host
