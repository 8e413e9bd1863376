// AdsController: the advertising policy. Pages ask it for rewarded videos and interstitials; it decides
// whether one may be shown, hands the request to the adapter, turns the close into the caller's reward,
// paces interstitials, counts what was shown and reports each step to analytics. All state is
// class-wide. Without advertisements (before Init, or GameConfig.haveAd false) a rewarded request is
// granted on the next main-thread turn and interstitials and the banner are refused.
#pragma once

#include <functional>
#include <memory>
#include <string>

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
    static inline bool mainThreadSyncContext =
        false;  // captured by Init: close work is posted to the main thread
    static inline std::function<void()> rewardAdCallback;
    static inline std::string rewardAdSource;

    // Starts the ad layer with `adapter` (the services start-up passes the network's adapter).
    static void Init(std::shared_ptr<AdsPlatformBase> adapter);
    static void Init();
    static void InitAds(std::shared_ptr<AdsPlatformBase> adsCommon);

    static void PlayRewardAd(std::function<void()> callBack, const std::string& source);
    // May be called on any thread: the work is posted to the main thread.
    static void OnCloseRewardAd(bool haveReward);
    static void PlayInsertAd(const std::string& source);
    static void OnCloseInsertAd();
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
    static float Now();
};
