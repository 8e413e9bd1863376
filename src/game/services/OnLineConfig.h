// OnLineConfig: the remote configuration. The class-wide values are the advertising and rating policy
// that the configuration may replace once per launch (every launch starts from these built-in
// defaults; nothing is stored). The component, on an object "OnLineConfig" made by the SDK start-up,
// builds its URL and fetches the configuration once, right after it is created; the fetch resumes on
// the main thread and never blocks it. A failed fetch keeps the defaults and is never retried.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Task.h"

struct CommonConfigData {
    std::string configKey;
    std::string configValue;
};

class OnLineConfig : public engine::Component {
    MUSTER_COMPONENT(OnLineConfig)

  public:
    // Stored settings naming the endpoint templates; "{0}" becomes project id + "/" + version code.
    static constexpr const char* kReleaseUrlSetting = "CONFIG_URL";
    static constexpr const char* kDebugUrlSetting = "CONFIG_DEBUG_URL";
    static constexpr const char* kDefaultReleaseUrl =
        "https://config.musterstudio.com/api/tevan/game/config/v1/{0}/prefix";
    static constexpr const char* kDefaultDebugUrl =
        "https://config-test.musterstudio.com/api/tevan/game/config/v1/{0}/prefix";

    static inline float startInsertTime = 25.0f;
    static inline int32_t isShowInsert = 1;
    // Seconds: [0] interstitial interval after an interstitial (and at start), [1] interval after a
    // rewarded video, [2] super recruit cool-down. `nature` applies to organic installs, `buyer` to
    // campaign installs.
    static inline std::array<int32_t, 3> nature = {60, 60, 60};
    static inline std::array<int32_t, 3> buyer = {60, 60, 60};

    std::string debugUrl;  // not used for the request
    std::string releaseUrl;
    std::string url;
    int defaultTimeout = 15;
    int defaultTryCount = 1;
    std::vector<CommonConfigData> commonConfigDatas;
    // How the fetch ended: true when the server's values were applied (empty while it runs, or when it
    // ended on an error of the reply).
    std::optional<bool> fetchResult;

    // The policy array of this install.
    static const std::array<int32_t, 3>& CurrentPolicy();

    void InitUrl();
    void Init();
    // Fetch, check and apply; *applied is true when the server's values were applied.
    engine::Task InitCommonfig(bool* applied);
    engine::Task GetCommonConfig(std::string* text);
    // The GET with attempts; *text is "" when every attempt failed.
    engine::Task Get(std::string requestUrl, std::string* text);
    // Checks and parses a reply into commonConfigDatas. Throws on a body that is not a JSON object with
    // "code" (the fetch then ends with that error).
    bool AnalysisCommonConfig(const std::string& result);
    // Applies commonConfigDatas in order. Throws at the first value of a known key that is not three
    // non-negative 32-bit integers; what was applied before stays.
    void LoadServerConfig();
    void LoadLocalConfig();

    // Back to the built-in defaults (test harness only).
    static void ResetForTests();

  protected:
    void Awake() override;
};
