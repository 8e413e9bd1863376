/*
 * Starts the attribution SDK and turns its answers, the device's facts and the player's activity
 * into user properties and milestone events. Awake subscribes to the ad count event and then calls
 * Init, which goes no further when the dev key is empty. SDK answers pass through the bridge to
 * the main thread, where the conversion data sets the IsNatureUser value and the source property.
 * A one-second timer and the ad count event drive the milestones. OnDestroy undoes the
 * subscription, the timer and the SDK start.
 */
#include "game/services/AFManager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/DeviceUtils.h"
#include "game/framework/EventCenter.h"
#include "game/framework/NativeController.h"
#include "game/framework/Timer.h"
#include "game/services/AdsEvent.h"
#include "game/services/AnalyticsController.h"
#include "game/services/SDKID.h"
#include "game/services/SDKInitSuccessType.h"
#include "game/services/SDKInitType.h"
#include "game/services/SDKLocalData.h"
#include "sdk/attribution/AttributionSdk.h"

// Posts each listener call to the main thread, where it reaches the AFManager if that still exists.
// Only this bridge is shared with the SDK's thread; the component itself never is.
class AFManager::ConversionBridge : public sdk::IConversionListener,
                                    public std::enable_shared_from_this<ConversionBridge> {
  public:
    explicit ConversionBridge(AFManager* owner) : target(owner) {}

    void onConversionDataSuccess(const std::string& data) override {
        Post([data](AFManager& m) { m.onConversionDataSuccess(data); });
    }
    void onConversionDataFail(const std::string& error) override {
        Post([error](AFManager& m) { m.onConversionDataFail(error); });
    }
    void onAppOpenAttribution(const std::string& data) override {
        Post([data](AFManager& m) { m.onAppOpenAttribution(data); });
    }
    void onAppOpenAttributionFailure(const std::string& error) override {
        Post([error](AFManager& m) { m.onAppOpenAttributionFailure(error); });
    }

  private:
    template <class Work>
    void Post(Work work) {
        // The captured shared pointer keeps the bridge alive until the work has run, even if its
        // owner lets go of it first, and the work holds its own copy of the string.
        // shared_from_this needs the bridge to be owned by a shared_ptr already, which make_shared
        // in InitAF ensures.
        engine::MainThreadDispatcher::Get().Post([self = shared_from_this(), work] {
            if (AFManager* m = self->target.Get()) work(*m);
        });
    }
    engine::Ref<AFManager> target;  // read on the main thread only
};

namespace {

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower has undefined behaviour for a negative
    // char, which bytes of non-ASCII text can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Copies the settings but neither the bridge nor the listening flag: those belong to one object's
// own subscription and SDK start, and the copy gets its own in Awake.
AFManager::AFManager(const AFManager& other)
    : SceneSingleton<AFManager>(other),
      devKey(other.devKey),
      appID(other.appID),
      isDebug(other.isDebug),
      getConversionData(other.getConversionData),
      deviceMemory(other.deviceMemory) {}

void AFManager::Awake() {
    EventCenter::AddListener(AdsEvent::广告次数变化, this, &AFManager::CheckUploadAllAdCount);
    listening = true;
    Init(SDKID::AfDevKey, SDKID::AfAppId);
}

void AFManager::OnDestroy() {
    // The flag is set only in Awake, so an object destroyed before that does not remove a listener
    // it never added.
    if (listening)
        EventCenter::RemoveListener(AdsEvent::广告次数变化, this, &AFManager::CheckUploadAllAdCount);
    listening = false;
    Timer::ClearTimer(Action<>(this, &AFManager::CheckUploadOnLineTime));
    // The SDK's delivery thread calls back into this object's bridge: it ends with it.
    sdk::AttributionSdk::Stop();
}

void AFManager::Init(const std::string& _devKey, const std::string& _appID) {
    devKey = _devKey;
    appID = _appID;
    if (CheckKeys()) InitAF();
}

bool AFManager::CheckKeys() {
    if (devKey.empty()) {
        engine::Log::Error("请在菜单栏【SDK】中检查AfDevKey");
        return false;
    }
    return true;
}

void AFManager::InitAF() {
    // Debug mode, host and event sink are set before initSDK and startSDK, so they are already in
    // place when the SDK begins to work.
    sdk::AttributionSdk::setIsDebug(isDebug);
    sdk::AttributionSdk::setHost("", engine::StoredSettings::GetString(sdk::AttributionSdk::kHostSetting,
                                                                       sdk::AttributionSdk::kDefaultHost));
    // The stand-in's milestone events go into the analytics queue under their own names.
    sdk::AttributionSdk::SetEventSink(
        [](const std::string& name, const std::map<std::string, std::string>& values) {
            AnalyticsParams params;
            for (const auto& [key, value] : values) params.Add(key, value);
            AnalyticsController::Event(name, std::move(params));
        });
    if (getConversionData) bridge = std::make_shared<ConversionBridge>(this);
    sdk::AttributionSdk::initSDK(devKey, appID, bridge);
    sdk::AttributionSdk::startSDK();
    CheckAdvice();
    // Starts the timer only while the total is at most 3599, which leaves the 3600 milestone still
    // to come. Past that there is nothing left to report.
    if (SDKLocalData::TotalOnLineTime() <= 3599)
        Timer::SetInterval(1.0f, Action<>(this, &AFManager::CheckUploadOnLineTime), false, 0);
}

void AFManager::CheckAdvice() {
    deviceMemory = DeviceUtils::GetDeviceMemory();
    engine::Log::Info("[AF]设备内存" + std::to_string(deviceMemory) + "G");
    AnalyticsController::SetDeviceMemorySizeProperty(deviceMemory);
    const bool tablet = NativeController::GetIsTablet();
    engine::Log::Info(std::string("[AF]设备") + (tablet ? "是平板" : "是手机"));
    AnalyticsController::SetDeviceIsPadProperty(tablet ? 1 : 0);
}

void AFManager::onConversionDataSuccess(const std::string& conversionData) {
    // Broadcast before the data is parsed, so listeners hear of the success even when the data
    // turns out empty.
    EventCenter::Broadcast(SDKInitType::InitSuccess, SDKInitSuccessType::AfInitSuccess);
    sdk::AttributionSdk::AFLog("didReceiveConversionData", conversionData);
    const std::map<std::string, std::string> data =
        sdk::AttributionSdk::CallbackStringToDictionary(conversionData);
    if (data.empty()) return;
    auto status = data.find("af_status");
    // An organic status wins over any media_source in the same data, because this branch returns
    // first.
    if (status != data.end() && (status->second == "Organic" || Lower(status->second) == "organic")) {
        SDKLocalData::SetIsNatureUser(true);
        AnalyticsController::SetAfSourceProperty("organic");
        return;
    }
    auto source = data.find("media_source");
    if (source != data.end()) {
        SDKLocalData::SetIsNatureUser(false);
        AnalyticsController::SetAfSourceProperty(Lower(source->second));
        return;
    }
    // With neither an organic status nor a media source, the source is reported as empty and the
    // IsNatureUser value keeps what it had.
    AnalyticsController::SetAfSourceProperty("");
}

void AFManager::onConversionDataFail(const std::string& error) {
    // Only logged: the source property and the IsNatureUser value stay as they were.
    sdk::AttributionSdk::AFLog("didReceiveConversionDataWithError", error);
}

void AFManager::onAppOpenAttribution(const std::string& attributionData) {
    sdk::AttributionSdk::AFLog("onAppOpenAttribution", attributionData);
    (void)sdk::AttributionSdk::CallbackStringToDictionary(attributionData);
}

void AFManager::onAppOpenAttributionFailure(const std::string& error) {
    sdk::AttributionSdk::AFLog("onAppOpenAttributionFailure", error);
}

void AFManager::CheckUploadOnLineTime() {
    if (IsLowDevice()) return;
    const int32_t t = SDKLocalData::TotalOnLineTime();
    // The limit is 3601 and not 3600, so that a tick at exactly 3600 still gets through to send
    // the last milestone.
    if (t >= 3601) {
        Timer::ClearTimer(Action<>(this, &AFManager::CheckUploadOnLineTime));
        return;
    }
    // Sends at multiples of 300, named by the total divided by 60: 300 gives online_time_Lv.5 and
    // 3600 gives online_time_Lv.60. The second test keeps out a total of 0, which is also a
    // multiple of 300.
    if (t % 300 == 0 && t / 60 != 0) {
        const int32_t level = t / 60;
        engine::Log::Info("[AF]上报用户时长:" + std::to_string(level));
        sdk::AttributionSdk::sendEvent("online_time_Lv." + std::to_string(level), {});
    }
}

void AFManager::CheckUploadAllAdCount() {
    if (IsLowDevice()) return;
    const int32_t n = SDKLocalData::IntsertAdShowedCount() + SDKLocalData::RewardAdShowedCount();
    // Interstitial and rewarded counts are added, so 3 and 2 give video_count_5. The limit of 49
    // makes 45 the last total sent.
    if (n <= 49 && n % 5 == 0) {
        engine::Log::Info("[AF]上报总广告次数：" + std::to_string(n));
        sdk::AttributionSdk::sendEvent("video_count_" + std::to_string(n), {});
    }
}
