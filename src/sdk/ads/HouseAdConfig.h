// HouseAdConfig: how the house ad network behaves (fill, latency, failures, video length, seed), read
// from the stored settings so that support and tests can change it with `muster settings set`.
// Not the unit ids (the game's build settings) and not the advertising policy (the game's).
#pragma once

#include <cstdint>
#include <optional>

namespace sdk::ads {

struct HouseAdConfig {
    float fill = 1.0f;                    // HOUSEADS_FILL: chance that a load finds an advertisement
    float latency = 1.0f;                 // HOUSEADS_LATENCY: seconds a load takes
    float loadFail = 0.0f;                // HOUSEADS_LOAD_FAIL: chance that a load fails outright
    float showFail = 0.0f;                // HOUSEADS_SHOW_FAIL: chance that a show fails
    std::optional<int64_t> seed;          // HOUSEADS_SEED: when set, the draws repeat exactly
    float videoSeconds = 15.0f;           // HOUSEADS_VIDEO_SECONDS: how long a rewarded video runs
    float interstitialCloseAfter = 3.0f;  // seconds before an interstitial offers its close button
    // Retries after a failed load wait retryBase, 2 x retryBase, 4 x ... seconds, never more than retryCap.
    float retryBase = 2.0f;
    float retryCap = 60.0f;

    // The stored values; a value of the wrong type or out of range is logged as a warning and the
    // default is used instead. Main thread (the stored settings are).
    static HouseAdConfig FromStoredSettings();
    // Seconds before retry number `failures` (1 for the first retry).
    float RetryDelay(int failures) const;
};

}  // namespace sdk::ads
