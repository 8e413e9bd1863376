// AdsController: the advertising policy. Pages ask it for rewarded videos and interstitials; it decides
// whether one may be shown, hands the request to the adapter, turns the close into the caller's reward,
// paces interstitials, counts what was shown and reports each step to analytics. All state is
// class-wide. Without advertisements (before Init, or GameConfig.haveAd false) a rewarded request is
// granted on the next main-thread turn and interstitials and the banner are refused.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Dispatcher.h"
#include "game/framework/Action.h"
#include "game/services/AdsPlatformBase.h"

class AdsController {
  public:
    static inline float insertAdInterval = 60.0f;
    static inline std::shared_ptr<AdsPlatformBase> adsInstance;
    static inline bool skipAd = true;
    static inline bool isPlayingInsertAd = false;
    static inline bool isPlayingRewardAd = false;
    static inline float lastRequestRewardAdTime = 0.0f;
    static inline float lastAdOverTime = 0.0f;
    // The main thread's dispatcher, captured by Init: close work is posted to it.
    static inline engine::MainThreadDispatcher* mainThreadSyncContext = nullptr;
    static inline std::function<void()> rewardAdCallback;
    static inline std::string rewardAdSource;

    // Starts the ad layer: in a run with advertisements (GameConfig.haveAd) over the house ad network
    // through AdsTpPlatform, otherwise without an adapter (rewards granted at once). Once, at start-up.
    static void Init();
    // The same over a given adapter (tests, other networks).
    static void Init(std::shared_ptr<AdsPlatformBase> adapter);
    static void InitAds(std::shared_ptr<AdsPlatformBase> adsCommon);

    static void PlayRewardAd(std::function<void()> callBack, const std::string& source);
    // May be called on any thread: the work is posted to the main thread.
    static void OnCloseRewardAd(bool haveReward);
    static void PlayInsertAd(const std::string& source);
    static void OnCloseInsertAd();
    // The adapter's word that a show failed and no close will come: the advertisement's flag is
    // cleared (and the host told) on the next main-thread turn, so later requests are served.
    static void OnRewardAdShowFailed();
    static void OnInsertAdShowFailed();
    static bool CheckCanPlayInsertAd();
    static float GetInsertAdInterval();

    static void ShowBanner();
    static void HideBanner();

    static void SetIsPlayingRewardAd(bool isPlaying);
    static void SetIsPlayingInsertAd(bool isPlaying);
    static void SetIsPlayingRewardAdOrInsertAd();
    static bool GetIsPlayingRewardAdOrInsertAd() { return isPlayingInsertAd || isPlayingRewardAd; }

    // The class-wide state of a fresh launch (test harness only).
    static void ResetForTests();

  private:
    static bool NoAds();
    static engine::MainThreadDispatcher& MainThread();
    static float Now();
};
