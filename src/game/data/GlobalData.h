// GlobalData: the class-wide tuning values of the super recruit offer and the
// offline earnings. Not for per-player state (UserData) or fixed paths (ConstType).
#pragma once

#include <cstdint>

class GlobalData {
  public:
    // Seconds before the super recruit offer appears; the remote advertising
    // policy replaces it on the first GetSuperAdTime().
    static inline float superAdTime = 60.0f;
    // Most offline hours that accumulate.
    static constexpr int32_t maxHour = 10;

    // Takes entry 2 of the current advertising policy array into superAdTime
    // and returns it. Lives with the online configuration, not here.
    static float GetSuperAdTime();
};
