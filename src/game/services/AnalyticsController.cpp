/*
 * Turns game happenings into analytics calls and passes them to VelkController, keeping no state
 * of its own. The advertising uploads look up an event name by number, then go through EventArgs
 * into the list form of Event, which builds the AnalyticsParams and drops the event when the list
 * is malformed. The loading event builds its parameters directly. User properties take a separate
 * path, one key and value per FlushCurrentUserInfo call.
 */
#include "game/services/AnalyticsController.h"

#include <array>

#include "engine/core/Log.h"
#include "game/services/VelkController.h"

void AnalyticsController::Event(const std::string& eventID, AnalyticsParams dic) {
    VelkController::OnNewEvent(eventID, dic);
}

void AnalyticsController::Event(const std::string& eventID, const std::vector<AnalyticsValue>& args) {
    // Checked before the loop because each round reads args[i + 1]: with three arguments the
    // second round would read past the end. An empty list passes and sends the event without
    // parameters.
    if (args.size() % 2 != 0) {
        engine::Log::Error(
            "[BuriedPoint] Event( string eventID, params object[] args ) Error: args length % 2 != 0");
        return;
    }
    AnalyticsParams dic;
    for (size_t i = 0; i < args.size(); i += 2) {
        // Keys are compared in their text form, so the integer 7 and the text "7" count as the
        // same key. A repeat abandons the whole event rather than sending part of it.
        const std::string key = AnalyticsValueText(args[i]);
        if (!dic.Add(key, args[i + 1])) {
            engine::Log::Error("[BuriedPoint] Event " + eventID + ": the key " + key + " is given twice");
            return;
        }
    }
    VelkController::OnNewEvent(eventID, dic);
}

std::string AnalyticsController::RewardAdEventName(int32_t type) {
    static const std::array<const char*, 6> names = {"video_show", "video_click",   "video_noAds",
                                                     "video_play", "video_success", "video_fail"};
    // Index 0 gives video_show and 5 gives video_fail, while -1 and 6 give the empty string. The
    // header casts RewardAdEventType to this index, so the table order has to follow the enum's
    // numbers.
    return type >= 0 && type < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(type)] : "";
}

std::string AnalyticsController::InsertAdEventName(int32_t type) {
    static const std::array<const char*, 4> names = {"insert_all", "insert_select", "insert_nonet",
                                                     "insert_show"};
    return type >= 0 && type < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(type)] : "";
}

void AnalyticsController::UploadRewardAdEvent(int32_t type, const std::string& source) {
    EventArgs(RewardAdEventName(type), "video_name", source, "mode_level", GetCurrentLevel());
}

void AnalyticsController::UploadInsertAdEvent(int32_t type, const std::string& source) {
    EventArgs(InsertAdEventName(type), "video_name", source, "mode_level", GetCurrentLevel());
}

void AnalyticsController::UploadLoadingStartEvent(int32_t count, bool isInstalledFirstLaunch,
                                                  bool isTodayFirstLaunch) {
    AnalyticsParams dic;
    // The three keys are distinct literals, so Add cannot refuse one and its result needs no
    // check.
    dic.Add("count", count);
    dic.Add("life_first", isInstalledFirstLaunch);
    dic.Add("day_first", isTodayFirstLaunch);
    VelkController::OnNewEvent("app_open", dic);
}

void AnalyticsController::SetCurrentLevelProperty(int32_t level) {
    VelkController::FlushCurrentUserInfo("_current_level", level);
}
void AnalyticsController::SetABTest1GroupProperty(const std::string& group) {
    VelkController::FlushCurrentUserInfo("_chnl_ab", group);
}
void AnalyticsController::SetFirstInstallVersionProperty(const std::string& version) {
    VelkController::FlushCurrentUserInfo("_inst_ver", version);
}
void AnalyticsController::SetCurrentInstallVersionProperty(const std::string& version) {
    VelkController::FlushCurrentUserInfo("_app_version", version);
}
void AnalyticsController::SetAfSourceProperty(const std::string& source) {
    VelkController::FlushCurrentUserInfo("afsource", source);
}
void AnalyticsController::SetDeviceMemorySizeProperty(int32_t value) {
    VelkController::FlushCurrentUserInfo("_memory_size", value);
}
void AnalyticsController::SetDeviceIsPadProperty(int32_t value) {
    VelkController::FlushCurrentUserInfo("is_system_rooted", value);
}
void AnalyticsController::SetTotalGameTimeProperty(int32_t time) {
    VelkController::FlushCurrentUserInfo("_active_duration", time);
}
