// AdsPlatformBase: what the advertising policy asks of an ad network adapter: unit ids, loading, a
// readiness test, showing with a close callback, and the banner. The base keeps the ids, the pending
// close callbacks and the banner wish and answers "not ready"; an adapter over a real network
// (AdsTpPlatform) overrides every operation. The close callbacks may be called on the network's thread.
#pragma once

#include <functional>
#include <string>

class AdsPlatformBase {
  public:
    virtual ~AdsPlatformBase() = default;

    std::string rewardId;
    std::string insertId;
    std::string bannerId;
    std::string spId;  // splash unit: only used to name impressions
    // Close callback of the rewarded video on screen; the bool tells whether the reward was earned.
    std::function<void(bool)> videoCall;
    std::string videoSceneId;
    bool haveReward = false;
    std::function<void()> insertCall;
    std::string insertSceneId;
    // The banner is wanted: show it whenever it (re)loads.
    bool isAutoShowBanner = false;

    virtual void InitAdId(const std::string& rewardId, const std::string& insertId,
                          const std::string& bannerId, const std::string& spId);
    virtual void InitRewardAd() {}
    virtual bool IsRewardAdReady() { return false; }
    virtual void PlayRewardAd(std::function<void(bool haveReward)> callBack, const std::string& sceneId);
    virtual void InitInsertAd() {}
    virtual bool IsInsertAdReady() { return false; }
    virtual void PlayInsertAd(std::function<void()> callBack, const std::string& sceneId);
    virtual void InitBanner() {}
    virtual bool IsBannerReady() { return false; }
    virtual void ShowBanner() { isAutoShowBanner = true; }
    virtual void HideBanner() { isAutoShowBanner = false; }

    // A rich-text colour tag around `str` for the log console.
    static std::string ColorLog(const std::string& str) { return "<color=#DE900Aff>" + str + "</color>"; }
    // ColorLog(message) as an information line.
    static void DebugLog(const std::string& message);
};
