// OnLineConfig: the advertising and rating policy values that the remote
// configuration may replace once per launch. Every launch starts from these
// built-in defaults; nothing here is stored.
#pragma once

#include <array>
#include <cstdint>

class OnLineConfig {
  public:
    static inline float startInsertTime = 25.0f;
    static inline int32_t isShowInsert = 1;
    // Seconds: [0] interstitial interval after an interstitial (and at start),
    // [1] interval after a rewarded video, [2] super recruit cool-down.
    // `nature` applies to organic installs, `buyer` to campaign installs.
    static inline std::array<int32_t, 3> nature = {60, 60, 60};
    static inline std::array<int32_t, 3> buyer = {60, 60, 60};

    // The policy array of this install.
    static const std::array<int32_t, 3>& CurrentPolicy();

    // Back to the built-in defaults (test harness only).
    static void ResetForTests();
};
