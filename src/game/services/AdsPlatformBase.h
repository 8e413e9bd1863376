// AdsPlatformBase: what the advertising policy asks of an ad network adapter. The close callbacks may
// be called on the network's own thread.
#pragma once

#include <functional>
#include <string>

class AdsPlatformBase {
  public:
    virtual ~AdsPlatformBase() = default;

    virtual void InitAdId(const std::string& rewardId, const std::string& insertId,
                          const std::string& bannerId, const std::string& spId) = 0;
    virtual void InitRewardAd() = 0;
    virtual void InitInsertAd() = 0;
    virtual void InitBanner() = 0;

    virtual bool IsRewardAdReady() = 0;
    virtual void PlayRewardAd(std::function<void(bool haveReward)> onClose, const std::string& source) = 0;
    virtual bool IsInsertAdReady() = 0;
    virtual void PlayInsertAd(std::function<void()> onClose, const std::string& source) = 0;
    virtual bool IsBannerReady() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;

    // Show the banner as soon as it has loaded.
    bool isAutoShowBanner = false;
};
