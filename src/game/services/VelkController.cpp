#include "game/services/VelkController.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/Timer.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"
#include "game/services/SDKLocalData.h"

namespace {

constexpr int64_t kDaySeconds = 24 * 3600;
constexpr int64_t kChinaOffsetSeconds = 8 * 3600;
// The calendar day of the last launch "user_day" counted, "yyyy/M/d".
constexpr const char* kUserDayDateKey = "userDayDate";

int64_t NowChina() {
    return engine::WallClock::NowUnixSeconds() + kChinaOffsetSeconds;
}

int64_t DayNumber(int64_t civilSeconds) {
    return civilSeconds >= 0 ? civilSeconds / kDaySeconds : (civilSeconds - kDaySeconds + 1) / kDaySeconds;
}

std::string DateText(int64_t civilSeconds, bool withTime) {
    const std::time_t t = static_cast<std::time_t>(civilSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[48];
    if (withTime)
        std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min);
    else
        std::snprintf(text, sizeof text, "%d/%d/%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

// Keys JSON takes as they are (printable ASCII without quotes or backslashes): the in-place form writes
// them unescaped, so it is used for those only.
bool PlainKey(std::string_view key) {
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
}

bool IsDayCounterKey(std::string_view key) {
    return key == "_day" || key == "user_day" || key == "user_24h";
}

// One member after "{" or after another member, as the JSON library writes it.
void AppendMember(std::string& json, std::string_view key, int32_t value) {
    json += json.size() > 1 ? ",\"" : "\"";
    json += key;
    json += "\":";
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    json.append(digits, written.ptr);
}

// The JSON text of the in-place events and properties, kept with its room between calls. Per thread, as
// a property may come from an SDK thread; an event sent while the platform still reads the last one
// (from its own log listener, say) is not written over it but takes the ordinary way.
class KeptJson {
  public:
    KeptJson() : held(!Busy()) {
        if (!held) return;
        Busy() = true;
        Text().assign("{");
    }
    ~KeptJson() {
        if (held) Busy() = false;
    }
    KeptJson(const KeptJson&) = delete;
    KeptJson& operator=(const KeptJson&) = delete;
    bool held;
    static std::string& Text() {
        thread_local std::string json = [] {
            std::string room;
            room.reserve(128);
            return room;
        }();
        return json;
    }

  private:
    static bool& Busy() {
        thread_local bool busy = false;
        return busy;
    }
};

// A stored counter: at least 1, whatever the file says.
int32_t StoredCounter(const char* key) {
    const int value = engine::StoredSettings::GetInt(key, 1);
    return value >= 1 ? value : 1;
}

}  // namespace

std::optional<int64_t> VelkController::ParseDay(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, consumed = 0;
    const int n = std::sscanf(text.c_str(), "%d/%d/%d%n %d:%d%n", &y, &mo, &d, &consumed, &h, &mi, &consumed);
    if (n != 3 && n != 5) return std::nullopt;
    if (n == 3) h = mi = 0;
    // Optional seconds, nothing else after.
    int s = 0, more = 0;
    if (static_cast<size_t>(consumed) < text.size() &&
        (std::sscanf(text.c_str() + consumed, ":%d%n", &s, &more) != 1 ||
         static_cast<size_t>(consumed + more) != text.size()))
        return std::nullopt;
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    const int64_t seconds = static_cast<int64_t>(timegm(&tm));
    // timegm moves 31 February to March: such a date was not written by this game.
    std::tm back{};
    const std::time_t t = static_cast<std::time_t>(seconds);
    gmtime_r(&t, &back);
    if (back.tm_mday != d || back.tm_mon != mo - 1) return std::nullopt;
    return seconds;
}

std::string VelkController::GetNowDay() {
    return DateText(NowChina(), true);
}

void VelkController::Init(std::shared_ptr<VelkPlatformBase> _platform) {
    platform = std::move(_platform);
    InitUserLife();
    InitTimer();
    CheckCurrentVersion();
    SendAppOpen();
}

void VelkController::InitUserLife() {
    registerDate = engine::StoredSettings::GetString("registerDate", "");
    lastOpenDate = engine::StoredSettings::GetString("lastOpenDate", "");
    if (!registerDate.empty() && !ParseDay(registerDate)) {
        engine::Log::Warning("[Velk] the stored registerDate \"" + registerDate +
                             "\" is not a date; the day counters start again from today");
        registerDate.clear();
    }
    if (registerDate.empty()) {
        registerDate = GetNowDay();
        lastOpenDate = registerDate;
        engine::StoredSettings::SetString("registerDate", registerDate);
        engine::StoredSettings::SetString("lastOpenDate", lastOpenDate);
    }
    if (lastOpenDate.empty() || !ParseDay(lastOpenDate)) lastOpenDate = registerDate;

    // "user_24h": one more for a launch 24 hours or more after the launch it last counted, which
    // becomes the new mark (so it counts returns, not every launch from the second day on).
    userDay = StoredCounter("user_24h");
    const int64_t now = NowChina();
    if (now - *ParseDay(lastOpenDate) >= kDaySeconds) {
        userDay += 1;
        lastOpenDate = GetNowDay();
        engine::StoredSettings::SetInt("user_24h", userDay);
        engine::StoredSettings::SetString("lastOpenDate", lastOpenDate);
    }
    InitUserDay();
}

void VelkController::InitUserDay() {
    const int64_t now = NowChina();
    // The registration moved back by its hour of day, so that it falls into the first hour of its day.
    int64_t reg = *ParseDay(registerDate);
    const std::time_t regTime = static_cast<std::time_t>(reg);
    std::tm regTm{};
    gmtime_r(&regTime, &regTm);
    reg -= regTm.tm_hour * 3600;
    const int64_t days = (now - reg) / kDaySeconds;  // whole days; a clock set back gives no negative count
    if (days > 0)
        targetDay += static_cast<int32_t>(std::min<int64_t>(days, std::numeric_limits<int32_t>::max()));

    // "user_day": one more on the first launch of a calendar day after the day it last counted.
    realDay = StoredCounter("user_day");
    std::string counted = engine::StoredSettings::GetString(kUserDayDateKey, "");
    std::optional<int64_t> countedDay = ParseDay(counted);
    if (!countedDay) countedDay = ParseDay(registerDate);
    if (DayNumber(now) > DayNumber(*countedDay)) {
        realDay += 1;
        engine::StoredSettings::SetInt("user_day", realDay);
        engine::StoredSettings::SetString(kUserDayDateKey, DateText(now, false));
    } else if (counted.empty()) {
        engine::StoredSettings::SetString(kUserDayDateKey, DateText(*countedDay, false));
    }
}

void VelkController::InitTimer() {
    SDKLocalData::SetOnLineTime(0);
    Timer::SetInterval(1.0f, Action<>(&VelkController::CalculateOnLineTime), false, 0);
}

void VelkController::CheckCurrentVersion() {
    isNewUser = SDKLocalData::IsNewUser();
    const std::string version(engine::Platform::VersionText());
    if (isNewUser) {
        SDKLocalData::SetIsNewUser(false);
        SDKLocalData::SetCurrentVersionLaunchCount(1);
        SDKLocalData::SetFirstInstallVersion(version);
        AnalyticsController::SetFirstInstallVersionProperty(SDKLocalData::FirstInstallVersion());
    } else {
        // Every launch counts; the counter is not reset when the version changes.
        const int32_t count = SDKLocalData::CurrentVersionLaunchCount();
        SDKLocalData::SetCurrentVersionLaunchCount(count < std::numeric_limits<int32_t>::max() ? count + 1
                                                                                               : count);
    }
    AnalyticsController::SetCurrentInstallVersionProperty(version);
}

void VelkController::SendAppOpen() {
    AnalyticsController::UploadLoadingStartEvent(SDKLocalData::CurrentVersionLaunchCount(), isNewUser,
                                                 SDKLocalData::IsTodayFirstLaunch());
}

void VelkController::CalculateOnLineTime() {
    const int32_t online = SDKLocalData::OnLineTime() + 1;
    SDKLocalData::SetOnLineTime(online);
    SDKLocalData::SetTotalOnLineTime(SDKLocalData::TotalOnLineTime() + 1);
    if (online == 20) SendRunTime();
}

void VelkController::SendRunTime() {
    AnalyticsController::SetTotalGameTimeProperty(SDKLocalData::TotalOnLineTime());
    OnNewEvent("app_run", "_duration", SDKLocalData::OnLineTime());
    SDKLocalData::SetOnLineTime(0);
}

void VelkController::OnFocus(bool isFocus) {
    const float seconds = static_cast<float>(engine::Time::realtimeSinceStartup());
    const float msFloat = seconds * 1000.0f;
    int32_t ms = std::numeric_limits<int32_t>::min();
    if (std::isfinite(msFloat)) {
        const double up = std::ceil(static_cast<double>(msFloat));
        ms = up >= static_cast<double>(std::numeric_limits<int32_t>::max())
                 ? std::numeric_limits<int32_t>::max()
                 : static_cast<int32_t>(up);
    }
    if (isFocus) {
        OnNewEvent("app_foreground", "background_duration",
                   static_cast<int32_t>(static_cast<int64_t>(ms) - static_cast<int64_t>(focusTime)));
    } else {
        SendRunTime();
        focusTime = ms;
        OnNewEvent("app_background", "mode_name",
                   std::string(AdsController::GetIsPlayingRewardAdOrInsertAd() ? "ad" : "back"));
    }
}

void VelkController::OnNewEvent(const std::string& eventName) {
    AnalyticsParams dic;
    OnNewEvent(eventName, dic);
}

void VelkController::OnNewEvent(const std::string& eventName, const std::string& key, AnalyticsValue value) {
    const int32_t* whole = std::get_if<int32_t>(&value);
    KeptJson kept;
    if (whole != nullptr && kept.held && PlainKey(key) && !IsDayCounterKey(key)) {
        std::string& json = KeptJson::Text();
        AppendMember(json, key, *whole);
        AppendMember(json, "_day", targetDay);
        AppendMember(json, "user_day", realDay);
        AppendMember(json, "user_24h", userDay);
        json += '}';
        if (std::shared_ptr<VelkPlatformBase> p = platform) p->OnNewEvent(eventName, json);
        return;
    }
    AnalyticsParams dic;
    dic.Add(key, std::move(value));
    OnNewEvent(eventName, dic);
}

void VelkController::OnNewEvent(const std::string& eventName, AnalyticsParams& dic) {
    if (!dic.Add("_day", targetDay) || !dic.Add("user_day", realDay) || !dic.Add("user_24h", userDay)) {
        engine::Log::Error("VelkController: event " + eventName +
                           " already holds a day counter key; it is not sent");
        return;
    }
    const std::string json = dic.ToJson();
    if (std::shared_ptr<VelkPlatformBase> p = platform) p->OnNewEvent(eventName, json);
}

void VelkController::FlushCurrentUserInfo(std::string_view key, AnalyticsValue value) {
    const int32_t* whole = std::get_if<int32_t>(&value);
    KeptJson kept;
    if (whole != nullptr && kept.held && PlainKey(key)) {
        std::string& json = KeptJson::Text();
        AppendMember(json, key, *whole);
        json += '}';
        if (std::shared_ptr<VelkPlatformBase> p = platform) p->FlushCurrentUserInfo(json);
        return;
    }
    AnalyticsParams dic;
    dic.Add(std::string(key), std::move(value));
    const std::string json = dic.ToJson();
    if (std::shared_ptr<VelkPlatformBase> p = platform) p->FlushCurrentUserInfo(json);
}

MUSTER_REGISTER_RESET("VelkController", Game, &VelkController::ResetForTests);

void VelkController::ResetForTests() {
    platform.reset();
    isNewUser = false;
    targetDay = 0;
    userDay = 0;
    focusTime = 0;
    registerDate.clear();
    lastOpenDate.clear();
    realDay = 0;
}
