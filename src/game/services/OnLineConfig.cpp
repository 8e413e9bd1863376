#include "game/services/OnLineConfig.h"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/Util.h"
#include "game/services/CurrentBundleVersion.h"
#include "game/services/RegexUnescape.h"
#include "game/services/SDKID.h"
#include "game/services/SDKLocalData.h"

namespace {

// One piece of a configuration value: a non-negative 32-bit integer, surrounding spaces allowed.
int32_t ParsePiece(const std::string& key, const std::string& piece) {
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first: "
    // +60 " reads as 60. A blank piece becomes empty and is refused below.
    size_t first = piece.find_first_not_of(" \t");
    size_t last = piece.find_last_not_of(" \t");
    const std::string trimmed = first == std::string::npos ? "" : piece.substr(first, last - first + 1);
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (begin != end && *begin == '+') ++begin;
    int32_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    if (trimmed.empty() || error != std::errc() || stop != end)
        throw std::invalid_argument("the value of " + key + " holds \"" + piece + "\", not a 32-bit integer");
    if (value < 0) throw std::invalid_argument("the value of " + key + " holds the negative number " + piece);
    return value;
}

// Splits at "," and assigns the pieces in order, each right after it was read.
template <class Assign>
void ApplyThree(const CommonConfigData& pair, Assign assign) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = pair.configValue.find(',', start);
        pieces.push_back(
            pair.configValue.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Pieces are assigned as they are read, so "30,40" sets the first two values and then throws
    // at the third.
    for (size_t i = 0; i < 3; ++i) {
        if (i >= pieces.size())
            throw std::invalid_argument("the value of " + pair.configKey + " \"" + pair.configValue +
                                        "\" has fewer than three numbers");
        assign(i, ParsePiece(pair.configKey, pieces[i]));
    }
    // Tested after the loop: with "1,2,3,4" the first three numbers are already assigned when this
    // throws.
    if (pieces.size() > 3)
        throw std::invalid_argument("the value of " + pair.configKey + " \"" + pair.configValue +
                                    "\" has more than three numbers");
}

std::string CodeText(const nlohmann::json& code) {
    // Lets the number 200 and the string "200" compare equal in the caller. Other types use their
    // JSON form, so null becomes "null" and counts as an error code.
    if (code.is_string()) return code.get<std::string>();
    return code.dump();
}

}  // namespace

const std::array<int32_t, 3>& OnLineConfig::CurrentPolicy() {
    // Returns a reference to the class-wide array, so a caller that asks again, or holds the
    // reference, sees values the configuration brought later.
    return SDKLocalData::IsNatureUser() ? nature : buyer;
}

void OnLineConfig::Awake() {
    debugUrl = engine::StoredSettings::GetString(kDebugUrlSetting, kDefaultDebugUrl);
    releaseUrl = engine::StoredSettings::GetString(kReleaseUrlSetting, kDefaultReleaseUrl);
    // Must come before Init, whose task reads url for the request.
    InitUrl();
    Init();
}

void OnLineConfig::InitUrl() {
    const std::string argument =
        SDKID::ProjectId + "/" + std::to_string(CurrentBundleVersion::GetBundleVersionCode());
    url = releaseUrl;
    const size_t slot = url.find("{0}");
    // For version 1.0.4 the slot becomes the project id followed by /104. A template without the
    // slot is used unchanged.
    if (slot != std::string::npos) url.replace(slot, 3, argument);
    engine::Log::Info("vok online :" + url);
    // The configuration sets the ad pacing: it is only taken over TLS.
    if (url.rfind("https://", 0) != 0) {
        engine::Log::Error(std::string("vok online : ") + kReleaseUrlSetting +
                           " must be an https:// address; \"" + url + "\" is not requested");
        // An empty url makes Get skip the transfer, so the fetch ends on the local defaults.
        url.clear();
    }
}

void OnLineConfig::Init() {
    // The object is passed as a parameter, not captured: a coroutine copies its parameters into
    // its frame, whereas captures live in the temporary lambda, which is gone once this statement
    // ends. The applied flag lives in the same frame, so its address stays valid across the wait.
    StartTask([](OnLineConfig* self) -> engine::Task {
        bool applied = false;
        co_await self->InitCommonfig(&applied);
    }(this));
}

engine::Task OnLineConfig::InitCommonfig(bool* applied) {
    std::string text;
    co_await GetCommonConfig(&text);
    if (AnalysisCommonConfig(text)) {
        LoadServerConfig();
        *applied = true;
    } else {
        LoadLocalConfig();
        *applied = false;
    }
    // Reached only when parsing and applying did not throw.
    fetchResult = *applied;
}

engine::Task OnLineConfig::GetCommonConfig(std::string* text) {
    co_await Get(url, text);
}

engine::Task OnLineConfig::Get(std::string requestUrl, std::string* text) {
    *text = "";
    for (;;) {
        // The count belongs to the object and is never restored: one request per launch by default.
        if (defaultTryCount-- <= 0) break;
        long status = 0;
        bool received = false;
        std::string body;
        // An empty address still uses up an attempt. Status stays 0, so the branch below logs the
        // network message.
        if (!requestUrl.empty()) {
            engine::net::HttpRequest request;
            request.url = requestUrl;
            request.headers = {{"Content-Type", "application/json;charset=utf-8"}};
            request.timeoutSeconds = defaultTimeout;
            std::shared_ptr<engine::net::WebRequest> web = engine::net::HttpClient::Send(std::move(request));
            co_await web;
            const engine::net::HttpResponse& response = web->Response();
            received = response.done;
            status = response.status;
            body = response.body;
            if (!response.done) engine::Log::Info("vok online : " + response.error);
        }
        // An exception from RegexUnescape leaves this coroutine with the text still empty, and the
        // loop makes no further attempt.
        if (received && status == 200) {
            *text = body.empty() ? body : RegexUnescape(body);
            break;
        }
        if (status != 0) {
            engine::Log::Error("请求配置失败，responseCode:" + std::to_string(status));
        } else {
            engine::Log::Error("请求配置失败，请检查网络！");
        }
    }
}

bool OnLineConfig::AnalysisCommonConfig(const std::string& result) {
    if (result.empty()) return false;
    const nlohmann::json reply = nlohmann::json::parse(result);  // throws on a body that is not JSON
    if (!reply.is_object() || !reply.contains("code"))
        throw std::invalid_argument("the configuration reply is not an object with \"code\"");
    const std::string code = CodeText(reply["code"]);
    if (code != "200") {
        engine::Log::Error("配置获取失败，错误码：" + code);
        return false;
    }
    // Collected locally so that commonConfigDatas is replaced as a whole. One malformed item
    // rejects the entire reply, while an empty array is accepted and changes no policy value.
    std::vector<CommonConfigData> pairs;
    bool wellFormed = reply.contains("data") && reply["data"].is_array();
    if (wellFormed) {
        for (const nlohmann::json& item : reply["data"]) {
            if (!item.is_object() || !item.contains("configKey") || !item.contains("configValue") ||
                !item["configKey"].is_string() || !item["configValue"].is_string()) {
                wellFormed = false;
                break;
            }
            pairs.push_back({item["configKey"].get<std::string>(), item["configValue"].get<std::string>()});
        }
    }
    if (!wellFormed) {
        engine::Log::Error("配置解析失败，请检查配置格式");
        return false;
    }
    commonConfigDatas = std::move(pairs);
    return true;
}

void OnLineConfig::LoadServerConfig() {
    engine::Log::Info("使用服务器配置");
    const std::string code = std::to_string(CurrentBundleVersion::GetBundleVersionCode());
    for (const CommonConfigData& pair : commonConfigDatas) {
        engine::Log::Info("vok onlineconfig :" + pair.configKey + ";value:" + pair.configValue);
        // Keys carry the version code: version 1.0.4 reads "104_config", and entries for other
        // versions are logged and skipped. A value of "300,25,1" sets the threshold to 300, the
        // start time to 25 seconds and isShowInsert to 1. If a key appears twice, the later entry
        // wins.
        if (pair.configKey == code + "_config") {
            ApplyThree(pair, [](size_t i, int32_t value) {
                if (i == 0) Util::savedThreshold = value;
                if (i == 1) startInsertTime = static_cast<float>(value);
                if (i == 2) isShowInsert = value;
            });
        } else if (pair.configKey == code + "_ad_interval_forNatural") {
            ApplyThree(pair, [](size_t i, int32_t value) { nature[i] = value; });
        } else if (pair.configKey == code + "_ad_interval_forBuyer") {
            ApplyThree(pair, [](size_t i, int32_t value) { buyer[i] = value; });
        }
    }
}

void OnLineConfig::LoadLocalConfig() {
    // Nothing needs loading, because the class-wide values still hold what they had before the
    // fetch.
    engine::Log::Error("配置获取失败，使用本地配置");
}

MUSTER_REGISTER_RESET("OnLineConfig", Game, &OnLineConfig::ResetForTests);

void OnLineConfig::ResetForTests() {
    // These repeat the initial values in the header; change both together.
    startInsertTime = 25.0f;
    isShowInsert = 1;
    nature = {60, 60, 60};
    buyer = {60, 60, 60};
}
