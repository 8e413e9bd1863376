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

    // ---- the analytics controller's counters ----
    // Seconds played since the last run-time report / over all launches.
    static int32_t OnLineTime();
    static void SetOnLineTime(int32_t value);
    static int32_t TotalOnLineTime();
    static void SetTotalOnLineTime(int32_t value);
    // No launch has been recorded yet (stored "IsNewUser", default 1).
    static bool IsNewUser();
    static void SetIsNewUser(bool value);
    static std::string FirstInstallVersion();
    static void SetFirstInstallVersion(const std::string& value);
    // Launches counted so far (default 1).
    static int32_t CurrentVersionLaunchCount();
    static void SetCurrentVersionLaunchCount(int32_t value);
    // True on the first read of a local calendar day later than the stored "lastDay" (which it then
    // moves to now); a missing or unreadable "lastDay" counts as yesterday.
    static bool IsTodayFirstLaunch();
};
