#include "game/services/SDKLocalData.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Log.h"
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

namespace {

std::tm LocalNow() {
    const std::time_t now = static_cast<std::time_t>(engine::WallClock::NowUnixSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string LocalText(const std::tm& t) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Year, month and day of a stored "YYYY-MM-DD HH:MM:SS"; false when it is not one.
bool ReadDay(const std::string& text, int& year, int& month, int& day) {
    int hour = 0, minute = 0, second = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &tail) != 6)
        return false;
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour < 24 &&
           minute >= 0 && minute < 60 && second >= 0 && second < 61;
}

}  // namespace

bool SDKLocalData::IsTodayFirstLaunch() {
    const std::tm now = LocalNow();
    const std::string stored = engine::StoredSettings::GetString(kLastDayKey, "");
    int storedYear = 0, storedMonth = 0, storedDay = 0;
    bool firstToday = true;  // no readable day stored: the last launch counts as yesterday
    if (ReadDay(stored, storedYear, storedMonth, storedDay)) {
        // The whole date compared, so a stored day in the future (clock set back) is not "later".
        const long storedKey = storedYear * 10000L + storedMonth * 100L + storedDay;
        const long todayKey = (now.tm_year + 1900) * 10000L + (now.tm_mon + 1) * 100L + now.tm_mday;
        firstToday = storedKey < todayKey;
    } else if (engine::StoredSettings::HasKey(kLastDayKey)) {
        engine::Log::Warning("SDKLocalData: lastDay \"" + stored + "\" is not a date; counted as yesterday");
    }
    if (firstToday) engine::StoredSettings::SetString(kLastDayKey, LocalText(now));
    return firstToday;
}
