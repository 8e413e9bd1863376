#include "game/services/SDKLocalData.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/EventCenter.h"
#include "game/services/AdsEvent.h"

bool SDKLocalData::IsNatureUser() {
    return engine::StoredSettings::GetInt("IsNatureUser", 0) == 1;
}

void SDKLocalData::SetIsNatureUser(bool value) {
    engine::StoredSettings::SetInt("IsNatureUser", value ? 1 : 0);
}

int32_t SDKLocalData::RewardAdShowedCount() {
    return engine::StoredSettings::GetInt("RewardAdShowedCount", 0);
}

void SDKLocalData::SetRewardAdShowedCount(int32_t value) {
    engine::StoredSettings::SetInt("RewardAdShowedCount", value);
    EventCenter::Broadcast(AdsEvent::广告次数变化);
}

int32_t SDKLocalData::IntsertAdShowedCount() {
    return engine::StoredSettings::GetInt("IntsertAdShowedCount", 0);
}

void SDKLocalData::SetIntsertAdShowedCount(int32_t value) {
    engine::StoredSettings::SetInt("IntsertAdShowedCount", value);
    EventCenter::Broadcast(AdsEvent::广告次数变化);
}

// ---- the analytics controller's counters ----

int32_t SDKLocalData::OnLineTime() {
    return engine::StoredSettings::GetInt("OnLineTime", 0);
}
void SDKLocalData::SetOnLineTime(int32_t value) {
    engine::StoredSettings::SetInt("OnLineTime", value);
}
int32_t SDKLocalData::TotalOnLineTime() {
    return engine::StoredSettings::GetInt("TotalOnLineTime", 0);
}
void SDKLocalData::SetTotalOnLineTime(int32_t value) {
    engine::StoredSettings::SetInt("TotalOnLineTime", value);
}
bool SDKLocalData::IsNewUser() {
    return engine::StoredSettings::GetInt("IsNewUser", 1) == 1;
}
void SDKLocalData::SetIsNewUser(bool value) {
    engine::StoredSettings::SetInt("IsNewUser", value ? 1 : 0);
}
std::string SDKLocalData::FirstInstallVersion() {
    return engine::StoredSettings::GetString("FirstInstallVersion", "");
}
void SDKLocalData::SetFirstInstallVersion(const std::string& value) {
    engine::StoredSettings::SetString("FirstInstallVersion", value);
}
int32_t SDKLocalData::CurrentVersionLaunchCount() {
    return engine::StoredSettings::GetInt("CurrentVersionLaunchCount", 1);
}
void SDKLocalData::SetCurrentVersionLaunchCount(int32_t value) {
    engine::StoredSettings::SetInt("CurrentVersionLaunchCount", value);
}

bool SDKLocalData::IsTodayFirstLaunch() {
    const std::time_t now = static_cast<std::time_t>(engine::WallClock::NowUnixSeconds());
    std::tm today{};
    localtime_r(&now, &today);
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    const std::string stored = engine::StoredSettings::GetString("lastDay", "");
    bool later = true;  // missing or unreadable: the day before now
    if (std::sscanf(stored.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mm, &ss) == 6) {
        // The whole date compared, so a stored day in the future (clock set back) is not "later".
        const long storedDay = y * 10000L + m * 100L + d;
        const long currentDay = (today.tm_year + 1900) * 10000L + (today.tm_mon + 1) * 100L + today.tm_mday;
        later = storedDay < currentDay;
    }
    if (!later) return false;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &today);
    engine::StoredSettings::SetString("lastDay", text);
    return true;
}
