// The real game started headless with its tables loaded and its one page scene ready, for the reward
// and side pages: push a page, tap its parts by path, read gold, stored settings and analytics.
// Also a stand-in ad network whose readiness a test sets. Test code only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/RealGameFixture.h"
#include "engine/app/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/data/DataManager.h"
#include "game/framework/UIManager.h"
#include "game/services/AdsController.h"
#include "game/services/AdsPlatformBase.h"

// An ad network that is ready when told and never shows anything by itself.
class StandInAds : public AdsPlatformBase {
  public:
    bool ready = false;
    int rewardShows = 0;
    std::function<void(bool)> pendingClose;

    void InitAdId(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void InitRewardAd() override {}
    void InitInsertAd() override {}
    void InitBanner() override {}
    bool IsRewardAdReady() override { return ready; }
    void PlayRewardAd(std::function<void(bool)> onClose, const std::string&) override {
        ++rewardShows;
        pendingClose = std::move(onClose);
    }
    bool IsInsertAdReady() override { return false; }
    void PlayInsertAd(std::function<void()>, const std::string&) override {}
    bool IsBannerReady() override { return false; }
    void ShowBanner() override {}
    void HideBanner() override {}
};

class SidePagesFixture : public RealGameFixture {
  protected:
    // Starts the game up to the main page (the loading page's 3 seconds, which also passes the ad
    // controller's two-second guard against repeated video requests).
    void Launch() {
        ASSERT_TRUE(StartToBoard()) << "the main page did not open";
        ASSERT_GT(DataManager::GetInstance().GetStageData().size(), 0u) << "the tables did not load";
    }
    template <class T>
    T* Push(const PageData& data = {}) {
        T* page = UIManager::GetInstance().PushPage<T>(data);
        harness->Frames(1);  // the page starts
        return page;
    }
    bool IsOpen(const std::string& pageName) const {
        return UIManager::GetInstance().GetActiveUIPageByName(pageName) != nullptr;
    }
    bool Active(const std::string& path) const {
        engine::GameObject* object = harness->Find(path);
        return object != nullptr && object->activeSelf();
    }
    void TapOrFail(const std::string& path) { ASSERT_TRUE(harness->Tap(path)) << harness->LastFailure(); }
    static double Gold() { return DataManager::GetInstance().ud.gold; }
    static void SetGold(double gold) { DataManager::GetInstance().ud.gold = gold; }
    // The first `count` parameters of an event: the ones the page gave (the façade appends its own).
    static std::string Leading(const nlohmann::ordered_json& params, size_t count) {
        nlohmann::ordered_json own = nlohmann::ordered_json::object();
        for (auto it = params.begin(); it != params.end() && own.size() < count; ++it)
            own[it.key()] = it.value();
        return own.dump();
    }
    std::vector<std::string> EventNamesWithActivity(const std::string& activity) const {
        std::vector<std::string> names;
        for (const auto& e : analytics->events)
            if (e.params.contains("activity_name") && e.params["activity_name"] == activity)
                names.push_back(e.name);
        return names;
    }
};
