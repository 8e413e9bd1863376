// AdsTpPlatform: the ad adapter over the house ad network (src/sdk/ads), the only game code that talks
// to it. It loads one rewarded, one interstitial and one banner unit at start, forwards shows, turns
// the network's callbacks into the policy's close callbacks, announces loaded units on EventCenter and
// reports the revenue of every impression. The network calls back on its own thread; every handler
// here only posts its work to the main-thread dispatcher, so the adapter's fields are main-thread only
// and the network's order (reward before close) is kept.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/services/AdsPlatformBase.h"
#include "sdk/ads/HouseAdNetwork.h"

class AdsTpPlatform : public AdsPlatformBase, public std::enable_shared_from_this<AdsTpPlatform> {
  public:
    // Over `network`; without one, a network configured from the stored settings (HOUSEADS_*).
    explicit AdsTpPlatform(std::shared_ptr<sdk::ads::HouseAdNetwork> network = nullptr);

    void InitAdId(const std::string& rewardId, const std::string& insertId, const std::string& bannerId,
                  const std::string& spId) override;
    void InitRewardAd() override;
    bool IsRewardAdReady() override;
    void PlayRewardAd(std::function<void(bool haveReward)> callBack, const std::string& sceneId) override;
    void InitInsertAd() override;
    bool IsInsertAdReady() override;
    void PlayInsertAd(std::function<void()> callBack, const std::string& sceneId) override;
    void InitBanner() override;
    bool IsBannerReady() override;
    void ShowBanner() override;
    void HideBanner() override;

    // Revenue of one impression of any kind: "ads_revenue" with "revenue" (eCPM / 1000) and "adzcode".
    void OnGlobalAdImpression(const nlohmann::json& adInfo);
    // "RewardVideo", "Interstitial", "Banner", "Splash" or "Null" for a unit id.
    std::string GetAdType(const std::string& id) const;
    // A number from whatever the network sent: "12.5" is 12.5, "12abc" is 12 (its leading digits),
    // anything else 0.
    static float ObjectToFloat(const nlohmann::json& obj2Float);

    sdk::ads::HouseAdNetwork& network() { return *house; }

  private:
    void UploadAdsValue();
    using Poster = std::function<void(std::function<void(AdsTpPlatform&)>)>;
    Poster MainThreadPoster();
    void RegisterRewardAdEvent();
    void RegisterInstertAdEvent();
    void RegisterBannerEvent();
    static void Warn(const std::string& text, const std::string& adunit, const nlohmann::json& error);

    void OnRewardClosed();
    void OnInsertClosed();
    void OnBannerLoaded(const std::string& adunit);

    std::shared_ptr<sdk::ads::HouseAdNetwork> house;
};
