// AnalyticsController: the one façade through which the game reports events and user properties; it
// hands them to VelkController. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/services/AdEventTypes.h"
#include "game/services/AnalyticsValue.h"

class AnalyticsController {
  public:
    static void Event(const std::string& eventID, AnalyticsParams dic);
    // Parameters as alternating key and value; an odd count is refused with an error line.
    static void Event(const std::string& eventID, const std::vector<AnalyticsValue>& args);
    template <class... Args>
    requires(sizeof...(Args) > 0) static void EventArgs(const std::string& eventID, Args&&... args) {
        Event(eventID, std::vector<AnalyticsValue>{AnalyticsValue(std::forward<Args>(args))...});
    }

    static void UploadRewardAdEvent(int32_t type, const std::string& source);
    static void UploadInsertAdEvent(int32_t type, const std::string& source);
    static void UploadRewardAdEvent(RewardAdEventType type, const std::string& source) {
        UploadRewardAdEvent(static_cast<int32_t>(type), source);
    }
    static void UploadInsertAdEvent(InsertAdEventType type, const std::string& source) {
        UploadInsertAdEvent(static_cast<int32_t>(type), source);
    }
    static void UploadLoadingStartEvent(int32_t currentVersionLaunchCount, bool isInstalledFirstLaunch,
                                        bool isTodayFirstLaunch);
    // The "mode_level" of the advertising events: always 0.
    static int32_t GetCurrentLevel() { return 0; }

    static void SetCurrentLevelProperty(int32_t level);
    static void SetABTest1GroupProperty(const std::string& group);
    static void SetFirstInstallVersionProperty(const std::string& version);
    static void SetCurrentInstallVersionProperty(const std::string& version);
    static void SetAfSourceProperty(const std::string& source);
    static void SetDeviceMemorySizeProperty(int32_t value);
    static void SetDeviceIsPadProperty(int32_t value);
    static void SetTotalGameTimeProperty(int32_t time);

    // Event names of the advertising steps ("" outside the tables).
    static std::string RewardAdEventName(int32_t type);
    static std::string InsertAdEventName(int32_t type);
};
