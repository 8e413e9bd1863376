// The real game opened to the main page for flow tests: a saved record and offline clock chosen before
// the start, a battle that ends at once (an empty board loses at its first update) so that a real
// result page opens and closes, and a rewarded advertisement that is always ready. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../support/RealGameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/storage/StoredSettings.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/DataManager.h"
#include "game/data/UserData.h"
#include "game/framework/UIManager.h"
#include "game/pages/OffLinePage.h"
#include "game/services/AdsController.h"
#include "game/services/AdsPlatformBase.h"

// An ad network whose rewarded video is always ready and never plays (nothing in these flows watches one).
class ReadyAds : public AdsPlatformBase {
  public:
    void InitAdId(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void InitRewardAd() override {}
    void InitInsertAd() override {}
    void InitBanner() override {}
    bool IsRewardAdReady() override { return true; }
    void PlayRewardAd(std::function<void(bool)>, const std::string&) override {}
    bool IsInsertAdReady() override { return false; }
    void PlayInsertAd(std::function<void()>, const std::string&) override {}
    bool IsBannerReady() override { return false; }
    void ShowBanner() override {}
    void HideBanner() override {}
};

class FlowFixture : public RealGameFixture {
  protected:
    static constexpr double kNow = 1'700'000'000.0;  // the harness's wall clock at its start

    // A record of a returning player (the first-start gift and group draw are behind it).
    void SaveRecord(const std::string& userDataJson) {
        engine::StoredSettings::DeleteAll();  // nothing left from an earlier case of the same test
        game_test::OfflineConfig::PointAtClosedPort();
        engine::StoredSettings::SetInt("ABVERSION_NEW1", 7);  // group "b": the 101 tables
        engine::StoredSettings::SetString("USER_DATA", userDataJson);
        engine::StoredSettings::Save();
    }
    // The game last seen running `hoursAgo` hours before now, with `banked` hours not yet collected.
    void SaveOfflineClock(double hoursAgo, int banked) {
        engine::StoredSettings::SetString(OffLinePage::kLastTimeKey,
                                          std::to_string(static_cast<long long>(kNow - hoursAgo * 3600.0)));
        engine::StoredSettings::SetInt(OffLinePage::kOfflineKey, banked);
        engine::StoredSettings::Save();
    }

    void OpenBoard() {
        harness->SetWallClock(kNow);
        ASSERT_TRUE(StartToBoard()) << "the main page never opened";
        harness->Frames(2);
        page = harness->Find("Canvas/ShowInfoPage")->GetComponent<ShowInfoPage>();
        ASSERT_NE(page, nullptr);
    }

    // Play with the board as it is, then close the result page with its thanks button; true when the page
    // opened and closed and the board is back (the button shows 2 s after the page opens at the latest).
    bool PlayAndCloseResult() {
        if (!harness->Tap("Canvas/ShowInfoPage//playBtn")) return false;
        for (int i = 0; i < 60 * 60 && !PageOpen("GameOverPage"); ++i) harness->Frames(1);
        if (!PageOpen("GameOverPage")) return false;
        harness->Seconds(2.2);
        if (!harness->Tap("Canvas/GameOverPage//thankBtn")) return false;
        harness->Seconds(2.4);  // closed 0.7 s after the press; the layout is back 1.5 s after that
        return !PageOpen("GameOverPage");
    }

    bool Shown(const std::string& part) const {
        engine::GameObject* object = harness->Find("Canvas/ShowInfoPage//" + part);
        return object != nullptr && object->activeInHierarchy();
    }
    static bool PageOpen(const std::string& name) {
        return UIManager::GetInstance().GetActiveUIPageByName(name) != nullptr;
    }
    static UserData& Ud() { return DataManager::GetInstance().ud; }

    ShowInfoPage* page = nullptr;
};
