// Util: class-level device helpers: vibration, network state, permissions and system screens through
// the host activity, the toggle look, and the one-time rating prompt after won battles.
// Not the persistent audio service (AlwaysAdHere) and not the host's static utility class.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class GameObject;
}

class Util {
  public:
    // Stored-settings keys of the rating prompt: the won battles counted so far, and whether the
    // prompt was offered already (1).
    static constexpr const char* kSavePicKey = "SAVE_PIC";
    static constexpr const char* kRateSeeKey = "RATE_SEE";

    // Written and read by the advertising policy: true after a rewarded video closed, false after an
    // interstitial closed.
    static inline bool isRewardAdOver = false;
    // Won battles after which the rating prompt is offered; the online configuration may replace it.
    static inline int32_t savedThreshold = 1;

    // True in the development environment, else the host activity's answer.
    static bool IsNetWorkReachable();
    // Nothing in the development environment, else one host vibration of `time` milliseconds.
    static void doVibrator(int64_t time);
    static void cancelVibrator();

    // The rating prompt step after a won battle: counts the win and, once per installation when the
    // count reaches savedThreshold, asks the store for its review flow (organic install) or opens
    // the rating page.
    static void PassStage();

    // A toggle's look: child "Checkmark" shown and "Background" hidden when `value`, the reverse when
    // not. A null toggle or a missing child is logged and skipped.
    static void changeShape(bool value, engine::GameObject* trans);

    // Forwarded to the host activity as they are; the game itself does not call them.
    static void goToSetting();
    static void refreshGallery(const std::string& path);
    static void OpenGallery();
    static void turnLightStaus(bool isOn);
    static bool isHavePermission(const std::string& permissionName);
    static void requestPermission(const std::string& permissionName);
    static bool isHaveCameraPermission();
    static bool isHaveLocalStoragePermission();
    static void requestStoragePermission();

    // Back to the start values of the class-wide state (tests).
    static void ResetForTests();
};
