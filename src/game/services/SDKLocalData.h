// SDKLocalData: the SDK layer's flags and counters, each a direct read or
// write of one stored setting. Writes do not request a save: the store saves
// them with the next save, at quit or when the app loses focus.
#pragma once

#include <cstdint>
#include <string>

class SDKLocalData {
  public:
    // The install was organic (stored "IsNatureUser" is 1).
    static bool IsNatureUser();
    static void SetIsNatureUser(bool value);

    // Shown advertisements; each write broadcasts AdsEvent 广告次数变化 after the value changed.
    static int32_t RewardAdShowedCount();
    static void SetRewardAdShowedCount(int32_t value);
    static int32_t IntsertAdShowedCount();
    static void SetIntsertAdShowedCount(int32_t value);

    // Seconds played since the last run-time report, and over all launches.
    static int32_t OnLineTime();
    static void SetOnLineTime(int32_t value);
    static int32_t TotalOnLineTime();
    static void SetTotalOnLineTime(int32_t value);
    // No launch has been recorded yet (stored 1, the default).
    static bool IsNewUser();
    static void SetIsNewUser(bool value);
    // Version text of the first launch ("" until recorded).
    static std::string FirstInstallVersion();
    static void SetFirstInstallVersion(const std::string& value);
    // Launch counter of this version (1 when absent).
    static int32_t CurrentVersionLaunchCount();
    static void SetCurrentVersionLaunchCount(int32_t value);

    // True on the first call of a local calendar day (by the wall clock), which stores now under
    // "lastDay" as local "YYYY-MM-DD HH:MM:SS"; false, storing nothing, on later calls of that day.
    // An absent or unreadable "lastDay" counts as yesterday (an unreadable one is logged).
    static bool IsTodayFirstLaunch();
    static constexpr const char* kLastDayKey = "lastDay";
};
