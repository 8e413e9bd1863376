// VelkController: the analytics SDK's controller. Every event gets the three day counters and goes to
// the platform layer as JSON; user properties go as a one-member JSON object. Without a platform
// (before Init) events and properties are built and dropped. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "game/services/AnalyticsValue.h"
#include "game/services/VelkPlatformBase.h"

class VelkController {
  public:
    static inline std::shared_ptr<VelkPlatformBase> platform;
    static inline bool isNewUser = false;
    static inline int32_t targetDay = 0;
    static inline int32_t userDay = 0;
    static inline int32_t realDay = 0;

    static void Init(std::shared_ptr<VelkPlatformBase> velkPlatform);
    static void OnFocus(bool focus);

    static void OnNewEvent(const std::string& eventName);
    static void OnNewEvent(const std::string& eventName, const std::string& key, AnalyticsValue value);
    // The caller's parameters get the day counters added; an event whose parameters already hold one
    // of them is refused with an error line.
    static void OnNewEvent(const std::string& eventName, AnalyticsParams& dic);
    static void FlushCurrentUserInfo(const std::string& key, AnalyticsValue value);

    // No platform and fresh counters (test harness only).
    static void ResetForTests();
};
