/*
 * Gates rewarded videos and interstitials, passes them to one platform adapter, and turns their
 * closings into rewards, counters and pacing times. Closings and show failures are posted to the
 * main thread before they touch the shared static state. Both kinds of closing stamp the same end
 * time, from which the wait before the next interstitial is measured. Init must run before
 * advertisements can show, since it clears the skip flag and installs the adapter.
 */
#include "game/services/AdsController.h"

#include <string>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "game/data/DataManager.h"
#include "game/data/GameConfig.h"
#include "game/framework/Timer.h"
#include "game/framework/Util.h"
#include "game/services/AdsTpPlatform.h"
#include "game/services/AnalyticsController.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKID.h"
#include "game/services/SDKLocalData.h"
#include "host/HostActivity.h"

float AdsController::Now() {
    return engine::Time::time();
}

bool AdsController::NoAds() {
    return skipAd || !GameConfig::HaveAd();
}

void AdsController::Init() {
    // Without advertisements no network is started at all: no thread, no loads.
    std::shared_ptr<AdsPlatformBase> adapter;
    // A repeated Init builds no second adapter; the one installed first stays for good.
    if (GameConfig::HaveAd() && !adsInstance) adapter = std::make_shared<AdsTpPlatform>();
    Init(std::move(adapter));
}

engine::MainThreadDispatcher& AdsController::MainThread() {
    // Before Init (the no-advertisement path) the dispatcher is the same one Init would capture.
    return mainThreadSyncContext != nullptr ? *mainThreadSyncContext : engine::MainThreadDispatcher::Get();
}

void AdsController::Init(std::shared_ptr<AdsPlatformBase> adapter) {
    mainThreadSyncContext = &engine::MainThreadDispatcher::Get();
    skipAd = false;
    InitAds(std::move(adapter));
    // Counting starts here, so the first interstitial also waits a full interval after Init.
    lastAdOverTime = Now();
}

void AdsController::InitAds(std::shared_ptr<AdsPlatformBase> adsCommon) {
    // A missing ID is only logged; the set-up goes on with the IDs as they are.
    if (SDKID::TpRewardVideoId.empty() || SDKID::TpInsertId.empty() || SDKID::TpBannerId.empty())
        engine::Log::Error("请在菜单栏【SDK】中检查各广告的ID");
    if (adsInstance || !adsCommon) return;
    adsInstance = std::move(adsCommon);
    // The IDs go in before the three formats are started with them.
    adsInstance->InitAdId(SDKID::TpRewardVideoId, SDKID::TpInsertId, SDKID::TpBannerId, SDKID::TpSpId);
    adsInstance->InitRewardAd();
    adsInstance->InitInsertAd();
    adsInstance->InitBanner();
}

void AdsController::PlayRewardAd(std::function<void()> callBack, const std::string& source) {
    // Both refusals come before the callback is stored, so a double tap cannot replace the reward
    // of a video already running.
    if (isPlayingRewardAd) return;
    if (Now() - lastRequestRewardAdTime < 2.0f) return;
    rewardAdCallback = std::move(callBack);
    rewardAdSource = source;
    AnalyticsController::UploadRewardAdEvent(RewardAdEventType::点击按钮, source);
    if (NoAds() || !adsInstance) {
        // Without advertisements the reward is granted as if a video had been watched. It still
        // goes through the posted closing, so the callback does not run inside this call.
        OnCloseRewardAd(true);
        return;
    }
    // Stamped even when no video turns out to be ready: after such a request at 10.0, further ones
    // are dropped until 12.0.
    lastRequestRewardAdTime = Now();
    if (!adsInstance->IsRewardAdReady()) {
        AnalyticsController::UploadRewardAdEvent(RewardAdEventType::无广告, rewardAdSource);
        return;
    }
    SetIsPlayingRewardAd(true);
    AnalyticsController::UploadRewardAdEvent(RewardAdEventType::播放广告, source);
    adsInstance->PlayRewardAd([](bool haveReward) { OnCloseRewardAd(haveReward); }, source);
}

void AdsController::OnCloseRewardAd(bool haveReward) {
    // Paid on the next main-thread turn, whichever thread the close came from.
    MainThread().Post([haveReward] {
        // The flag outlives the closing by half a second, so after a shown video a request made
        // from inside the reward is refused.
        Timer::SetTimeout(0.5f, Action<>(+[] { SetIsPlayingRewardAd(false); }));
        // Lifts the two-second gap. With a request at 100 and a closing at 101, a new request at
        // 101.6 would otherwise be dropped.
        lastRequestRewardAdTime = 0.0f;
        lastAdOverTime = Now();
        engine::Log::Info("vok lastAdOverTime " + std::to_string(lastAdOverTime));
        Util::isRewardAdOver = true;
        if (haveReward) {
            AnalyticsController::UploadRewardAdEvent(RewardAdEventType::成功领奖, rewardAdSource);
            if (rewardAdCallback) {
                // The reward may start another request: run a copy.
                std::function<void()> reward = rewardAdCallback;
                reward();
            }
            SDKLocalData::SetRewardAdShowedCount(SDKLocalData::RewardAdShowedCount() + 1);
        }
        AnalyticsController::UploadRewardAdEvent(RewardAdEventType::关闭广告, rewardAdSource);
    });
}

// The events form a funnel: checked, wanted, then either no advertisement or shown. With the
// setting off nothing is reported; when the interval has not passed, only the check is.
void AdsController::PlayInsertAd(const std::string& source) {
    if (!DataManager::GetInstance().showInsertAd) return;
    AnalyticsController::UploadInsertAdEvent(InsertAdEventType::检查插屏是否可播, source);
    if (!CheckCanPlayInsertAd()) return;
    AnalyticsController::UploadInsertAdEvent(InsertAdEventType::需要播放插屏, source);
    if (!adsInstance || !adsInstance->IsInsertAdReady()) {
        AnalyticsController::UploadInsertAdEvent(InsertAdEventType::无广告, source);
        return;
    }
    SetIsPlayingInsertAd(true);
    AnalyticsController::UploadInsertAdEvent(InsertAdEventType::播放广告, source);
    adsInstance->PlayInsertAd([] { OnCloseInsertAd(); }, source);
}

void AdsController::OnCloseInsertAd() {
    MainThread().Post([] {
        Timer::SetTimeout(0.5f, Action<>(+[] { SetIsPlayingInsertAd(false); }));
        lastAdOverTime = Now();
        engine::Log::Info("vok lastAdOverTime " + std::to_string(lastAdOverTime));
        Util::isRewardAdOver = false;
        SDKLocalData::SetIntsertAdShowedCount(SDKLocalData::IntsertAdShowedCount() + 1);
    });
}

// Clears the flag at once, without the half-second delay. The end time stays as it was, so a
// failed video does not postpone the next interstitial.
void AdsController::OnRewardAdShowFailed() {
    MainThread().Post([] {
        engine::Log::Warning("vok the rewarded video failed to show; nothing is paid");
        SetIsPlayingRewardAd(false);
    });
}

void AdsController::OnInsertAdShowFailed() {
    MainThread().Post([] {
        engine::Log::Warning("vok the interstitial failed to show");
        SetIsPlayingInsertAd(false);
    });
}

// With an interval of 60 and the last advertisement over at 100, 159 is refused and 160 is
// allowed.
bool AdsController::CheckCanPlayInsertAd() {
    if (NoAds()) return false;
    const float interval = GetInsertAdInterval();
    const float now = Now();
    engine::Log::Info("vok CheckCanPlayInsertAd time " + std::to_string(now) + " lastAdOverTime " +
                      std::to_string(lastAdOverTime) + " interval " + std::to_string(interval));
    return now - lastAdOverTime >= interval;
}

// The install kind picks the table, and the last closed advertisement picks the entry: 1 after a
// rewarded video, 0 after an interstitial or before any closing. It is read anew at each check, so
// changed table values count from the next one.
float AdsController::GetInsertAdInterval() {
    const auto& table = SDKLocalData::IsNatureUser() ? OnLineConfig::nature : OnLineConfig::buyer;
    const int32_t value = Util::isRewardAdOver ? table[1] : table[0];
    insertAdInterval = static_cast<float>(value);
    return insertAdInterval;
}

void AdsController::ShowBanner() {
    if (NoAds() || !adsInstance) return;
    if (adsInstance->IsBannerReady()) {
        adsInstance->ShowBanner();
    } else {
        // No banner is loaded yet, so the wish is left with the adapter as a flag.
        adsInstance->isAutoShowBanner = true;
    }
}

void AdsController::HideBanner() {
    if (NoAds() || !adsInstance) return;
    // Withdraws a pending wish too, not only a visible banner.
    adsInstance->isAutoShowBanner = false;
    adsInstance->HideBanner();
}

void AdsController::SetIsPlayingRewardAd(bool isPlaying) {
    isPlayingRewardAd = isPlaying;
    SetIsPlayingRewardAdOrInsertAd();
}

void AdsController::SetIsPlayingInsertAd(bool isPlaying) {
    isPlayingInsertAd = isPlaying;
    SetIsPlayingRewardAdOrInsertAd();
}

// The host hears one combined state, so the end of one kind does not report false while the other
// is still playing.
void AdsController::SetIsPlayingRewardAdOrInsertAd() {
    host::HostActivity::currentActivity().IsPlayingRewardAdOrInsertAd(isPlayingInsertAd || isPlayingRewardAd);
}

MUSTER_REGISTER_RESET("AdsController", Game, &AdsController::ResetForTests);

void AdsController::ResetForTests() {
    insertAdInterval = 60.0f;
    adsInstance.reset();
    // Back to the state before Init: requests take the path without advertisements until Init runs
    // again.
    skipAd = true;
    isPlayingInsertAd = false;
    isPlayingRewardAd = false;
    lastRequestRewardAdTime = 0.0f;
    lastAdOverTime = 0.0f;
    mainThreadSyncContext = nullptr;
    rewardAdCallback = nullptr;
    rewardAdSource.clear();
}
