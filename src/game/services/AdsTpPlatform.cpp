/*
 * Connects the game's ad requests to the house network and brings the answers back to the main
 * thread. Each Init method registers the callbacks of one ad kind and then loads its unit, and a
 * Play method leaves the caller's close callback pending before it asks the network to show.
 * Network events pass through the function from MainThreadPoster, and the posted work logs them,
 * broadcasts a loaded unit or settles the pending callback. Impressions take a separate path, from
 * a global listener to a revenue event. InitAdId has to run before loading, since loads, shows and
 * readiness tests use the stored unit ids.
 */
#include "game/services/AdsTpPlatform.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/app/Platform.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "game/framework/EventCenter.h"
#include "game/services/AdsController.h"
#include "game/services/AnalyticsController.h"
#include "game/services/SDKInitSuccessType.h"
#include "game/services/SDKInitType.h"

using sdk::ads::AdCallbacks;
using sdk::ads::AdDictionary;
using sdk::ads::AdKind;

namespace {

// A float from the whole of `text` (a leading '+' or '-' allowed), as an en-US parse would read it.
bool ParseWholeFloat(std::string_view text, float& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // std::from_chars accepts a leading minus but no plus, so "+12.5" is readable only once the
    // plus is removed.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    float value = 0.0f;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so comparing the end is what rejects
    // "12abc". It also reads "inf" and "nan", which the finite test turns down. On failure `out`
    // keeps its old value.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

// After construction `house` is never null, and the other methods use it without a test.
AdsTpPlatform::AdsTpPlatform(std::shared_ptr<sdk::ads::HouseAdNetwork> network) : house(std::move(network)) {
    if (!house)
        house = std::make_shared<sdk::ads::HouseAdNetwork>(sdk::ads::HouseAdConfig::FromStoredSettings());
}

void AdsTpPlatform::Warn(const std::string& text, const std::string& adunit, const nlohmann::json& error) {
    engine::Log::Warning(text + adunit + "，error: " + error.dump());
}

void AdsTpPlatform::InitAdId(const std::string& reward, const std::string& insert, const std::string& banner,
                             const std::string& splash) {
    // The ids are stored before the listener is added, because GetAdType names an impression by
    // comparing its unit with them.
    AdsPlatformBase::InitAdId(reward, insert, banner, splash);
    UploadAdsValue();
}

void AdsTpPlatform::UploadAdsValue() {
    // The adapter owns the network, so a listener holding a strong pointer back would keep both
    // alive for good. weak_from_this also needs the adapter to be owned by a shared_ptr already:
    // otherwise the pointer is empty and impressions are silently dropped.
    std::weak_ptr<AdsTpPlatform> self = weak_from_this();
    house->AddGlobalImpressionListener([self](const AdDictionary& info) {
        // Copied: the network's dictionary belongs to its thread.
        engine::MainThreadDispatcher::Get().Post([self, info] {
            if (auto adapter = self.lock()) adapter->OnGlobalAdImpression(info);
        });
    });
}

AdsTpPlatform::Poster AdsTpPlatform::MainThreadPoster() {
    // The network calls back on its own thread; the work runs on the main thread, and only while the adapter
    // is still alive.
    std::weak_ptr<AdsTpPlatform> self = weak_from_this();
    // The returned function carries only the weak pointer, so the callbacks stored in the network
    // do not prolong the adapter's life.
    return [self](std::function<void(AdsTpPlatform&)> work) {
        engine::MainThreadDispatcher::Get().Post([self, work = std::move(work)] {
            // The locked pointer holds the adapter until `work` returns, even if the work releases
            // the last other owner.
            if (auto adapter = self.lock()) work(*adapter);
        });
    };
}

void AdsTpPlatform::RegisterRewardAdEvent() {
    AdCallbacks c;
    auto post = MainThreadPoster();
    // The unit id is captured by value in the posted work, which runs after this callback and its
    // reference parameters may be gone.
    c.loaded = [post](const std::string& adunit, const AdDictionary&) {
        post([adunit](AdsTpPlatform&) {
            EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::RewardInitSuccess);
            DebugLog("视频广告加载成功:" + adunit);
        });
    };
    c.loadFailed = [post](const std::string& adunit, const AdDictionary& error) {
        post([adunit, error](AdsTpPlatform&) { Warn("视频广告加载失败，adunit:", adunit, error); });
    };
    c.impression = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform&) { DebugLog("视频广告开始展示"); });
    };
    c.showFailed = [post](const std::string& adunit, const AdDictionary&, const AdDictionary& error) {
        post([adunit, error](AdsTpPlatform& adapter) {
            Warn("视频广告播放失败，adunit:", adunit, error);
            // No close will follow: drop the pending close and let the policy take requests again.
            if (adapter.videoCall) {
                adapter.videoCall = nullptr;
                adapter.videoSceneId.clear();
                AdsController::OnRewardAdShowFailed();
            }
        });
    };
    c.clicked = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform&) { DebugLog("视频广告被点击"); });
    };
    // Earning the reward only sets the flag. The caller hears of it in OnRewardClosed, so the
    // reward has to be posted before the close.
    c.reward = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform& adapter) {
            adapter.haveReward = true;
            DebugLog("视频广告播放完成获取奖励");
        });
    };
    c.closed = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform& adapter) { adapter.OnRewardClosed(); });
    };
    house->SetCallbacks(AdKind::Rewarded, std::move(c));
}

// Settles the pending request once: reward followed by close calls back with true, a close with no
// reward earned calls back with false. A second close finds no callback and does nothing more than
// log.
void AdsTpPlatform::OnRewardClosed() {
    if (!haveReward) DebugLog("视频广告手动关闭");
    // Cleared before the call: the close may start the next request.
    std::function<void(bool)> call = std::move(videoCall);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly. The
    // showFailed handler relies on that when it tests videoCall.
    videoCall = nullptr;
    videoSceneId.clear();
    if (call) call(haveReward);
}

// Follows the rewarded registration without a reward step, as an interstitial's close carries no
// result.
void AdsTpPlatform::RegisterInstertAdEvent() {
    AdCallbacks c;
    auto post = MainThreadPoster();
    c.loaded = [post](const std::string& adunit, const AdDictionary&) {
        post([adunit](AdsTpPlatform&) {
            EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::InsertInitSuccess);
            DebugLog("插屏广告加载成功:" + adunit);
        });
    };
    c.loadFailed = [post](const std::string& adunit, const AdDictionary& error) {
        post([adunit, error](AdsTpPlatform&) { Warn("插屏广告加载失败，adunit:", adunit, error); });
    };
    c.impression = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform&) { DebugLog("插屏广告开始展示"); });
    };
    c.showFailed = [post](const std::string& adunit, const AdDictionary&, const AdDictionary& error) {
        post([adunit, error](AdsTpPlatform& adapter) {
            Warn("插屏广告播放失败，adunit:", adunit, error);
            if (adapter.insertCall) {
                adapter.insertCall = nullptr;
                adapter.insertSceneId.clear();
                AdsController::OnInsertAdShowFailed();
            }
        });
    };
    c.clicked = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform&) { DebugLog("插屏广告被点击"); });
    };
    c.closed = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform& adapter) { adapter.OnInsertClosed(); });
    };
    house->SetCallbacks(AdKind::Interstitial, std::move(c));
}

void AdsTpPlatform::OnInsertClosed() {
    // Taken out of the field before the call, so an interstitial requested from inside the
    // callback is not wiped afterwards.
    std::function<void()> call = std::move(insertCall);
    insertCall = nullptr;
    insertSceneId.clear();
    if (call) call();
    DebugLog("插屏广告关闭");
}

// A banner has no caller waiting for its close, so apart from loading, its events are only logged.
void AdsTpPlatform::RegisterBannerEvent() {
    AdCallbacks c;
    auto post = MainThreadPoster();
    c.loaded = [post](const std::string& adunit, const AdDictionary&) {
        post([adunit](AdsTpPlatform& adapter) { adapter.OnBannerLoaded(adunit); });
    };
    c.loadFailed = [post](const std::string& adunit, const AdDictionary& error) {
        post([adunit, error](AdsTpPlatform&) { Warn("Banner加载失败，adunit:", adunit, error); });
    };
    c.impression = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform&) { DebugLog("Banner展示成功"); });
    };
    c.showFailed = [post](const std::string& adunit, const AdDictionary&, const AdDictionary& error) {
        post([adunit, error](AdsTpPlatform&) { Warn("Banner展示失败，adunit:", adunit, error); });
    };
    c.clicked = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform&) { DebugLog("Banner点击"); });
    };
    c.closed = [post](const std::string&, const AdDictionary&) {
        post([](AdsTpPlatform&) { DebugLog("Banner关闭"); });
    };
    house->SetCallbacks(AdKind::Banner, std::move(c));
}

void AdsTpPlatform::OnBannerLoaded(const std::string& adunit) {
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::BannerInitSuccess);
    DebugLog("Banner加载成功:" + adunit);
    // Applies the wish recorded before the banner was there: a ShowBanner made during loading
    // takes effect here, and without one the loaded banner is hidden explicitly.
    if (isAutoShowBanner)
        ShowBanner();
    else
        HideBanner();
}

void AdsTpPlatform::InitRewardAd() {
    // Callbacks are set before the load starts, so that an early result finds its handler.
    RegisterRewardAdEvent();
    house->Load(AdKind::Rewarded, rewardId);
}

void AdsTpPlatform::InitInsertAd() {
    engine::Log::Info("初始化插屏");
    RegisterInstertAdEvent();
    house->Load(AdKind::Interstitial, insertId);
}

void AdsTpPlatform::InitBanner() {
    RegisterBannerEvent();
    sdk::ads::BannerOptions options;
    // The screen width is read once, when the banner is initialised; a later change of screen size
    // is not followed here.
    options.width = static_cast<float>(engine::Platform::ScreenSize().x);
    options.height = 50.0f;
    options.position = "bottom";
    house->Load(AdKind::Banner, bannerId, options);
}

bool AdsTpPlatform::IsRewardAdReady() {
    return house->IsReady(rewardId);
}

bool AdsTpPlatform::IsInsertAdReady() {
    return house->IsReady(insertId);
}

bool AdsTpPlatform::IsBannerReady() {
    return house->IsReady(bannerId);
}

void AdsTpPlatform::PlayRewardAd(std::function<void(bool)> callBack, const std::string& sceneId) {
    // The callback is handed over before Show, so a close or failure that comes back finds it
    // pending.
    AdsPlatformBase::PlayRewardAd(std::move(callBack), sceneId);
    // The source name stays here; the network is told no scene.
    house->Show(rewardId, "");
}

void AdsTpPlatform::PlayInsertAd(std::function<void()> callBack, const std::string& sceneId) {
    AdsPlatformBase::PlayInsertAd(std::move(callBack), sceneId);
    house->Show(insertId, "");
}

void AdsTpPlatform::ShowBanner() {
    // Records the wish as well as displaying now, so a banner that loads later is shown too.
    AdsPlatformBase::ShowBanner();
    house->DisplayBanner(bannerId);
}

void AdsTpPlatform::HideBanner() {
    AdsPlatformBase::HideBanner();
    house->HideBanner(bannerId);
}

// Sends one revenue event per impression, even when fields are missing: without "ecpm" the revenue
// is 0. Anything but a JSON object is ignored.
void AdsTpPlatform::OnGlobalAdImpression(const nlohmann::json& adInfo) {
    // Numbers are read and written with a decimal point whatever the device's locale: from_chars and
    // the analytics writer do not consult it.
    if (adInfo.is_null() || !adInfo.is_object()) return;
    std::string adType;
    // A missing unit id leaves the type empty, while one that is not a string or matches no known
    // unit gives "Null".
    if (auto it = adInfo.find("tpAdUnitId"); it != adInfo.end())
        adType = it->is_string() ? GetAdType(it->get<std::string>()) : "Null";
    float ecpm = 0.0f;
    if (auto it = adInfo.find("ecpm"); it != adInfo.end()) ecpm = ObjectToFloat(*it);
    AnalyticsParams dic;
    // eCPM is the price of a thousand impressions, so an "ecpm" of 12.5 is reported as 0.0125 for
    // this one.
    dic.Add("revenue", static_cast<float>(ecpm / 1000.0f));
    dic.Add("adzcode", adType);
    AnalyticsController::Event("ads_revenue", dic);
}

std::string AdsTpPlatform::GetAdType(const std::string& id) const {
    // The tests run in order, so an id shared by two units takes the name of the first match.
    if (id == rewardId) return "RewardVideo";
    if (id == insertId) return "Interstitial";
    if (id == bannerId) return "Banner";
    if (id == spId) return "Splash";
    return "Null";
}

// Every kind of value is turned into text and read by one rule. A JSON number 12.5 becomes "12.5",
// while booleans, arrays and objects give text that does not start with a digit and end as 0.
float AdsTpPlatform::ObjectToFloat(const nlohmann::json& obj2Float) {
    if (obj2Float.is_null()) return 0.0f;
    std::string text;
    if (obj2Float.is_string())
        text = obj2Float.get<std::string>();
    else if (obj2Float.is_boolean())
        text = obj2Float.get<bool>() ? "True" : "False";
    else
        text = obj2Float.dump();
    float value = 0.0f;
    if (ParseWholeFloat(text, value)) return value;
    // The fallback counts plain digits only, with no sign, point or leading space: "12.5abc" gives
    // 12 and "-3x" gives 0. A run of digits too large for a float also gives 0.
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits > 0 && ParseWholeFloat(std::string_view(text).substr(0, digits), value)) return value;
    return 0.0f;
}
