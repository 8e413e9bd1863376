/*
 * Builds the ad network's configuration from stored settings and computes the wait between load
 * retries. Each setting is checked on its own, so one bad value falls back to its default without
 * affecting the others. The retry timing comes from the struct's defaults, which the settings do
 * not touch.
 */
#include "sdk/ads/HouseAdConfig.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"

namespace sdk::ads {
namespace {

using engine::StoredSettings;

// A float setting in [low, high]; an int is accepted as well (`settings set KEY int 1`).
float ReadFloat(const char* key, float fallback, float low, float high) {
    std::optional<StoredSettings::Entry> entry = StoredSettings::Find(key);
    if (!entry) return fallback;
    float value = fallback;
    switch (entry->type) {
        case StoredSettings::Type::Float:
            value = entry->floatValue;
            break;
        case StoredSettings::Type::Int:
            value = static_cast<float>(entry->intValue);
            break;
        case StoredSettings::Type::String:
            engine::Log::Warning(std::string("[HouseAds] ") + key + " must be a number; using " +
                                 std::to_string(fallback));
            return fallback;
    }
    // Both bounds are allowed values. The isfinite test is needed because NaN compares false with
    // low and high and would otherwise pass.
    if (!std::isfinite(value) || value < low || value > high) {
        engine::Log::Warning(std::string("[HouseAds] ") + key + " must be between " + std::to_string(low) +
                             " and " + std::to_string(high) + "; using " + std::to_string(fallback));
        return fallback;
    }
    return value;
}

}  // namespace

HouseAdConfig HouseAdConfig::FromStoredSettings() {
    HouseAdConfig config;
    config.fill = ReadFloat("HOUSEADS_FILL", config.fill, 0.0f, 1.0f);
    config.latency = ReadFloat("HOUSEADS_LATENCY", config.latency, 0.0f, 60.0f);
    config.loadFail = ReadFloat("HOUSEADS_LOAD_FAIL", config.loadFail, 0.0f, 1.0f);
    config.showFail = ReadFloat("HOUSEADS_SHOW_FAIL", config.showFail, 0.0f, 1.0f);
    // A video of no length would pay before anything was seen.
    config.videoSeconds = ReadFloat("HOUSEADS_VIDEO_SECONDS", config.videoSeconds, 0.01f, 600.0f);
    // Without a stored int the seed stays empty, and the network then seeds itself from
    // random_device.
    if (std::optional<StoredSettings::Entry> seed = StoredSettings::Find("HOUSEADS_SEED")) {
        if (seed->type == StoredSettings::Type::Int)
            config.seed = seed->intValue;
        else
            engine::Log::Warning("[HouseAds] HOUSEADS_SEED must be an int; the draws are not repeatable");
    }
    return config;
}

// Doubles the base once per earlier failure. With base 2 and cap 60 the waits are 2, 4, 8, 16, 32,
// then 64 cut to 60. The loop ends once the cap is reached, so a long run of failures cannot
// overflow the float.
float HouseAdConfig::RetryDelay(int failures) const {
    if (failures < 1) failures = 1;
    float delay = retryBase;
    for (int i = 1; i < failures && delay < retryCap; ++i) delay *= 2.0f;
    return std::min(delay, retryCap);
}

}  // namespace sdk::ads
