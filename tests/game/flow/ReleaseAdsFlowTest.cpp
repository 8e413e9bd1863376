// A release run of the real game over the house ad network: the rewarded buttons of the board and
// the result page put HouseAdPage over the game, and the reward comes only from a video watched to
// its end and closed.
#include <gtest/gtest.h>

#include "../support/AdTestSupport.h"
#include "FlowFixture.h"
#include "engine/core/Runtime.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/data/GameConfig.h"
#include "game/services/AdsController.h"

namespace {

class ReleaseAdsFlow : public FlowFixture {
  protected:
    void Launch(const std::string& record) {
        SaveRecord(record);
        engine::StoredSettings::SetFloat("HOUSEADS_LATENCY", 0.0f);
        engine::StoredSettings::SetFloat("HOUSEADS_VIDEO_SECONDS", 0.5f);
        engine::StoredSettings::Save();
        GameConfig::processRunMode = RunMode::Release;
        GameConfig::processRunModeSet = true;
        OpenBoard();
        ASSERT_NE(AdsController::adsInstance, nullptr);
        ASSERT_TRUE(FramesUntil(*harness, [] { return AdsController::adsInstance->IsRewardAdReady(); }));
    }
    bool PageUp() { return harness->Find("HouseAdPage") != nullptr; }
    // Taps `button`, then either skips the video or watches it and closes it; true when the page came
    // and went.
    bool Watch(const std::string& button, bool toTheEnd) {
        if (!harness->Tap(button)) return false;
        if (!FramesUntil(*harness, [&] { return PageUp(); })) return false;
        if (engine::Runtime::HasFocus()) return false;
        if (toTheEnd) harness->Seconds(0.55);
        if (!harness->Tap(toTheEnd ? "HouseAdPage/closeBtn" : "HouseAdPage/skipBtn")) return false;
        // The close reaches the game from the ad's own thread, then the half-second tail runs on game
        // time: a tap before the tail is over is ignored, as it is for a player.
        return FramesUntil(*harness, [&] {
            return !PageUp() && engine::Runtime::HasFocus() && !AdsController::isPlayingRewardAd;
        });
    }
};

}  // namespace

TEST_F(ReleaseAdsFlow, RecruitingTwoForAVideoPaysOnlyForAVideoWatchedToItsEnd) {
    // The record holds one fighter, so a size of 1 after the skip means no change and 3 after the
    // full video means two were added.
    Launch(R"({"gold":0,"currentStage":3,"actorDict":{"13":201}})");
    ASSERT_TRUE(Shown("addShortAdBtn"));
    ASSERT_TRUE(Watch("Canvas/ShowInfoPage//addShortAdBtn", false)) << harness->LastFailure();
    EXPECT_EQ(Ud().actorDict.size(), 1u) << "skipped: nobody recruited";
    // The first visit used up its ad, so the second has to wait for readiness again.
    ASSERT_TRUE(FramesUntil(*harness, [] { return AdsController::adsInstance->IsRewardAdReady(); }));
    ASSERT_TRUE(Watch("Canvas/ShowInfoPage//addShortAdBtn", true)) << harness->LastFailure();
    EXPECT_EQ(Ud().actorDict.size(), 3u) << "watched: two melee fighters";
    // There were two visits but one event: the skipped video reports no success.
    EXPECT_EQ(analytics->Named("video_success").size(), 1u);
}

TEST_F(ReleaseAdsFlow, TheResultWheelPaysItsMultipleAfterTheVideo) {
    Launch(R"({"gold":0,"currentStage":3,"actorDict":{"3":101,"13":201}})");
    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
    // Gives the battle at most 3600 frames and stops as soon as the result page opens; the
    // assertion below tells a finished battle from a spent limit.
    for (int i = 0; i < 60 * 60 && !PageOpen("GameOverPage"); ++i) harness->Frames(1);
    ASSERT_TRUE(PageOpen("GameOverPage"));
    harness->Seconds(0.5);
    // Read with the result page already open, so the comparison covers only gold added from here
    // on.
    const double before = Ud().gold;
    ASSERT_TRUE(Watch("Canvas/GameOverPage//spinBtn", true)) << harness->LastFailure();
    EXPECT_EQ(Ud().useWheelTimes, 1);
    EXPECT_GT(Ud().gold, before);
    EXPECT_EQ(analytics->Named("video_success").size(), 1u);
    EXPECT_EQ(analytics->Named("video_success")[0].params["video_name"], "结算翻倍");
}

TEST_F(ReleaseAdsFlow, CollectingOfflineEarningsTwiceIsPaidAfterTheVideo) {
    // Launch's steps are written out here because the offline clock has to be stored before
    // OpenBoard.
    SaveRecord(R"({"gold":0,"currentStage":3,"actorDict":{"13":201}})");
    SaveOfflineClock(3, 0);
    engine::StoredSettings::SetFloat("HOUSEADS_LATENCY", 0.0f);
    engine::StoredSettings::SetFloat("HOUSEADS_VIDEO_SECONDS", 0.5f);
    engine::StoredSettings::Save();
    GameConfig::processRunMode = RunMode::Release;
    GameConfig::processRunModeSet = true;
    OpenBoard();
    ASSERT_TRUE(FramesUntil(*harness, [] { return AdsController::adsInstance->IsRewardAdReady(); }));
    // The page may already have opened by itself; the button is tapped only when it has not.
    if (!PageOpen("OffLinePage")) {
        ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//offlineBtn")) << harness->LastFailure();
        harness->Frames(2);
    }
    ASSERT_TRUE(PageOpen("OffLinePage"));
    ASSERT_TRUE(Watch("Canvas/OffLinePage//adBtn", true)) << harness->LastFailure();
    const StageData* stage3 = DataManager::GetInstance().GetStageByID(3);
    ASSERT_NE(stage3, nullptr);
    // Gold starts at 0, so the total is the payment itself: a bonus of 10 would give 2 * 3 * 10 =
    // 60.
    EXPECT_DOUBLE_EQ(Ud().gold, 2 * 3.0 * stage3->bonus) << "stage 3's bonus for three hours, twice";
    EXPECT_EQ(analytics->Named("video_success")[0].params["video_name"], "离线收益");
}
