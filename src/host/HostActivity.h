// HostActivity: desktop stand-in for the app's Android activity, with the instance methods the game
// calls by name (currentActivity().isNetworkConnected(), ...). In the development environment every
// call except OpenGallery and IsPlayingRewardAdOrInsertAd is skipped: the network reads as connected,
// permissions as not granted. Main thread only. Not the static utility class (HostUtility).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace host {

class HostActivity {
  public:
    static HostActivity& currentActivity();

    // A usable connection: MUSTER_FORCE_OFFLINE=1 or the test override say no, else a non-loopback
    // interface that is up and has an address.
    bool isNetworkConnected();
    // One vibration of that length: logged and passed to the vibration hook.
    void doVibrator(int64_t milliseconds);
    void cancelVibrator();
    // Whether a rewarded or interstitial advertisement is on screen.
    void IsPlayingRewardAdOrInsertAd(bool playing);
    bool havePermission(const std::string& permission);
    // The desktop has no prompt: the permission is granted at once.
    void requestPermission(const std::string& permission);
    void goToSetting();
    void OpenGallery();
    void refreshGallery(const std::string& filePath);
    void turnLightStaus(bool on);
    // The back key of the device (Esc on the desktop): handed to the game's handler, if it set one.
    void onBackPressed();
    void SetBackPressedHandler(std::function<void()> handler) { backPressed = std::move(handler); }

    // What the activity was told, for the diagnostics and tests.
    bool isPlayingAd() const { return playingAd; }
    bool isLightOn() const { return lightOn; }

    // A fresh activity (test harness only).
    static void ResetForTests();

  private:
    bool playingAd = false;
    bool lightOn = false;
    std::set<std::string> granted;
    std::function<void()> backPressed;
};

}  // namespace host
