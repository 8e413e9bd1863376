// SDKLocalData: the SDK layer's flags and counters, each a direct read or
// write of one stored setting. Writes do not request a save: the store saves
// them with the next save, at quit or when the app loses focus.
#pragma once

#include <cstdint>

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

    // Seconds played over all launches ("TotalOnLineTime").
    static int32_t TotalOnLineTime();
    static void SetTotalOnLineTime(int32_t value);
};
