// NativeController: the game's façade over the host's static utility class: vibration by kind and
// the device facts the diagnostics and attribution report. Not the activity calls (the audio service
// and the ads controller reach those through host::HostActivity).
#pragma once

#include <cstdint>
#include <string>

#include "game/data/VibrateType.h"

class NativeController {
  public:
    // Stored-settings key that allows vibration from the diagnostics page (1, the default, allows it).
    static constexpr const char* kVibratorEnableKey = "VibratorEnable";

    // 30, 100 or 500 ms for Short, Medium, Long (0 for any other value), only while
    // "VibratorEnable" is 1.
    static void PlayVibrate(int32_t type);
    static void PlayVibrate(VibrateType type) { PlayVibrate(static_cast<int32_t>(type)); }
    // The length PlayVibrate asks for.
    static int32_t VibrateMilliseconds(int32_t type);

    static std::string GetDeviceId();
    static std::string GetDeviceManu();
    static std::string GetDeviceBoard();
    static std::string GetPhoneBrand();
    static std::string GetPhoneModel();
    static std::string GetBuildVersion();
    static std::string GetNetwork();
    static std::string GetCountry();
    static std::string GetProvider();
    static bool GetIsTablet();
};
