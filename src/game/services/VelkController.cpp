/*
 * Builds a JSON object for each event or user property and passes it to the installed platform.
 * The shorter OnNewEvent overloads fill a local parameter set and end in the last one, which adds
 * the counters.
 */
#include "game/services/VelkController.h"

#include "engine/core/Log.h"

void VelkController::Init(std::shared_ptr<VelkPlatformBase> velkPlatform) {
    platform = std::move(velkPlatform);
}

void VelkController::OnFocus(bool focus) {
    (void)focus;
}

void VelkController::OnNewEvent(const std::string& eventName) {
    AnalyticsParams dic;
    OnNewEvent(eventName, dic);
}

void VelkController::OnNewEvent(const std::string& eventName, const std::string& key, AnalyticsValue value) {
    AnalyticsParams dic;
    dic.Add(key, std::move(value));
    OnNewEvent(eventName, dic);
}

// The counters stay in the caller's dic, so sending the same object twice is refused at "_day" the
// second time. The tests stop at the first refusal: a dic already holding "user_day" has gained
// "_day" by then.
void VelkController::OnNewEvent(const std::string& eventName, AnalyticsParams& dic) {
    if (!dic.Add("_day", targetDay) || !dic.Add("user_day", realDay) || !dic.Add("user_24h", userDay)) {
        engine::Log::Error("VelkController: event " + eventName +
                           " already holds a day counter key; it is not sent");
        return;
    }
    const std::string json = dic.ToJson();
    if (platform) platform->OnNewEvent(eventName, json);
}

void VelkController::FlushCurrentUserInfo(const std::string& key, AnalyticsValue value) {
    AnalyticsParams dic;
    dic.Add(key, std::move(value));
    const std::string json = dic.ToJson();
    if (platform) platform->FlushCurrentUserInfo(json);
}

void VelkController::ResetForTests() {
    platform.reset();
    isNewUser = false;
    targetDay = 0;
    userDay = 0;
    realDay = 0;
}
