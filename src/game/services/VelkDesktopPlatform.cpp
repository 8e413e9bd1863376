#include "game/services/VelkDesktopPlatform.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "sdk/analytics/AnalyticsSdk.h"

namespace {

constexpr const char* kTag = "[----打点测试----] ";

// The line says what was queued under which id, or that it could not be.
void Report(const std::string& what, const std::optional<std::string>& id) {
    // The plug-in call is an argument of Report, so it has finished before this line is logged; an
    // empty optional means that nothing was queued.
    if (id)
        engine::Log::Info(kTag + what + " id=" + *id);
    else
        engine::Log::Error(kTag + what + " was not queued");
}

// The same line for an event or property queued here, made in kept texts: the play clock reports every
// 20 s, battles included. Per thread, as a property may come from an SDK thread; one reported while the
// last line is still being written out (from a log listener) gets texts of its own.
void QueueAndReport(std::string_view operation, const std::string* eventId, const std::string& json) {
    thread_local std::string keptId;
    thread_local std::string keptLine;
    thread_local bool busy = false;
    std::string ownId;
    std::string ownLine;
    const bool kept = !busy;
    std::string& id = kept ? keptId : ownId;
    std::string& line = kept ? keptLine : ownLine;
    busy = true;
    struct Release {
        bool kept;
        ~Release() {
            if (kept) busy = false;
        }
    } release{kept};
    const bool queued = eventId != nullptr ? sdk::AnalyticsSdk::OnNewEvent(*eventId, json, id)
                                           : sdk::AnalyticsSdk::FlushCurrentUserInfo(json, id);
    line.assign(kTag);
    line += operation;
    line += ' ';
    if (eventId != nullptr) {
        line += *eventId;
        line += ' ';
    }
    line += json;
    if (queued) {
        line += " id=";
        line += id;
        engine::Log::Info(line);
    } else {
        line += " was not queued";
        engine::Log::Error(line);
    }
}

}  // namespace

// Returns a platform in either case, so callers need no null check; without open settings the
// plug-in is just not started here.
std::shared_ptr<VelkDesktopPlatform> VelkDesktopPlatform::Create() {
    const std::filesystem::path settings = engine::StoredSettings::DatabaseFile();
    if (settings.empty() || !engine::StoredSettings::IsOpen()) {
        engine::Log::Warning(
            "[analytics] no data folder (the stored settings are not open): nothing is queued");
    } else {
        sdk::AnalyticsSdk::Config config;
        config.queueFile = sdk::AnalyticsSdk::QueueFileIn(settings.parent_path());
        // A stored address takes precedence over the default one.
        config.url = engine::StoredSettings::GetString(kUrlKey, kDefaultUrl);
        config.caFile = engine::StoredSettings::GetString(kCaFileKey, "");
        sdk::AnalyticsSdk::Start(config);
    }
    return std::make_shared<VelkDesktopPlatform>();
}

std::string VelkDesktopPlatform::GetOnlineParamsByKey(const std::string& key) {
    // The std::string wrapper is needed because kTag and the literal are both character pointers.
    engine::Log::Info(kTag + std::string("getOnlineParamByKey ") + key);
    return "";  // the desktop plug-in has no online parameters; remote values come from OnLineConfig
}

void VelkDesktopPlatform::OnNewEvent(const std::string& eventId, const std::string& jsonProperties) {
    QueueAndReport("onNewEvent", &eventId, jsonProperties);
}

void VelkDesktopPlatform::FlushCurrentUserInfo(const std::string& json) {
    QueueAndReport("flushCurrentUserInfo", nullptr, json);
}

// Sends one property as a one-member object: SetAfSource("x") gives {"afsource":"x"}. The
// operation name appears only in the log line.
void VelkDesktopPlatform::Property(const std::string& operation, const std::string& key,
                                   const std::string& value) {
    nlohmann::ordered_json j;
    j[key] = value;
    // Compact output with non-ASCII text left unescaped; the replace handler substitutes invalid
    // UTF-8, where the default handler would throw.
    const std::string json = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Report(operation + " " + json, sdk::AnalyticsSdk::FlushCurrentUserInfo(json));
}

void VelkDesktopPlatform::SetUserProperty(const std::string& key, const std::string& value) {
    Property("setUserProperty", key, value);
}
void VelkDesktopPlatform::SetAfSource(const std::string& value) {
    Property("setAfSource", "afsource", value);
}
void VelkDesktopPlatform::SetChannelAB(const std::string& value) {
    Property("setChannelAB", "_chnl_ab", value);
}
void VelkDesktopPlatform::SetAfCampaign(const std::string& value) {
    Property("setAfCampaign", "af_campaign", value);
}
