// Main-page paths around the battle: the offline page after the first result page, the hide and show
// animations, the periodic check and the plane after a result page.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/anim/Animator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/framework/EventManager.h"
#include "game/framework/GameCommon.h"
#include "game/framework/Util.h"

namespace {

// Stage 3 or later with an empty board: play is offered and the battle is lost at its first frame.
// The offline page's text for `hours` banked at `stage`: the stage's bonus for every hour.
std::string BankOf(int32_t stage, int hours) {
    const StageData* row = DataManager::GetInstance().GetStageByID(stage);
    return row == nullptr ? "no stage" : GameCommon::GetShowStr(row->bonus * hours);
}

std::string EmptyBoardAt(int stage) {
    return R"({"gold":50,"currentStage":)" + std::to_string(stage) + R"(,"actorDict":{}})";
}

}  // namespace

TEST_F(FlowFixture, TheFirstResultPageOpensTheOfflinePageOnceWhenOnlyTheButtonShowed) {
    struct Case {
        const char* name;
        bool adReady;
        double hoursAway;
        bool pageAtStart;
        bool buttonAtStart;
        bool pageAfterFirstResult;
    };
    const std::vector<Case> cases = {
        {"no advertisement ready", false, 3, false, true, true},
        {"advertisement ready: opened at the start already", true, 3, true, true, false},
        {"nothing banked", false, 0.5, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveRecord(EmptyBoardAt(3));
        SaveOfflineClock(c.hoursAway, 0);
        if (c.adReady) AdsController::adsInstance = std::make_shared<ReadyAds>();
        OpenBoard();
        EXPECT_EQ(PageOpen("OffLinePage"), c.pageAtStart);
        EXPECT_EQ(Shown("offlineBtn"), c.buttonAtStart);
        if (c.pageAtStart) {
            ASSERT_TRUE(harness->Tap("Canvas/OffLinePage//closeBtn")) << harness->LastFailure();
            harness->Frames(2);
        }

        ASSERT_TRUE(PlayAndCloseResult()) << harness->LastFailure();
        EXPECT_EQ(PageOpen("OffLinePage"), c.pageAfterFirstResult);
        if (c.pageAfterFirstResult) {
            EXPECT_EQ(harness->Text("Canvas/OffLinePage//goldCount"), BankOf(3, 3));
            ASSERT_TRUE(harness->Tap("Canvas/OffLinePage//closeBtn")) << harness->LastFailure();
            harness->Frames(2);
            EXPECT_TRUE(Shown("offlineBtn"));  // closed, not collected
        }
        // Only the first result page of the run opens it.
        ASSERT_TRUE(PlayAndCloseResult()) << harness->LastFailure();
        EXPECT_FALSE(PageOpen("OffLinePage"));

        Restart();
    }
}

TEST_F(FlowFixture, TheBattleEndHidesThePageAndTheResultCloseShowsItAgain) {
    SaveRecord(EmptyBoardAt(3));
    OpenBoard();
    auto* topBar = harness->Find("Canvas/ShowInfoPage//topBar")->GetComponent<engine::ui::RectTransform>();
    ASSERT_NE(topBar, nullptr);
    auto* anim = page->gameObject()->GetComponent<engine::Animator>();
    ASSERT_NE(anim, nullptr);

    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
    harness->Seconds(1.5);  // the battle is lost at once; the page hides 0.5 s later
    EXPECT_TRUE(anim->IsName("hide"));
    EXPECT_FLOAT_EQ(topBar->anchoredPosition().y, 400.0f);

    harness->Seconds(3.0);
    ASSERT_TRUE(harness->Tap("Canvas/GameOverPage//thankBtn")) << harness->LastFailure();
    harness->Seconds(0.8);  // the page closes 0.7 s after the press, with the scenery kept
    EXPECT_FALSE(PageOpen("GameOverPage"));
    EXPECT_TRUE(anim->IsName("show"));
    EXPECT_FALSE(Shown("goldbg"));
    EXPECT_FALSE(Shown("info"));
    harness->Seconds(1.0);
    EXPECT_FLOAT_EQ(topBar->anchoredPosition().y, 0.0f);
    EXPECT_FALSE(Shown("info"));
    harness->Seconds(0.6);
    EXPECT_TRUE(Shown("goldbg"));
    EXPECT_TRUE(Shown("info"));
}

TEST_F(FlowFixture, ASceneChangeKeepsTheLayoutHiddenUntilTheNewSceneryHasPlayed) {
    struct Case {
        const char* event;
        double hiddenSeconds;
    };
    for (const Case& c : {Case{"ShowShowInfoPage", 1.5}, Case{"ShowChangeScene", 6.967}}) {
        SCOPED_TRACE(c.event);
        SaveRecord(EmptyBoardAt(3));
        OpenBoard();
        EventManager::GetInstance().TriggerEvent(std::string(c.event));
        EXPECT_FALSE(Shown("goldbg"));
        EXPECT_FALSE(Shown("info"));
        harness->Seconds(c.hiddenSeconds - 0.1);
        EXPECT_FALSE(Shown("info"));
        harness->Seconds(0.2);
        EXPECT_TRUE(Shown("goldbg"));
        EXPECT_TRUE(Shown("info"));
        Restart();
    }
}

TEST_F(FlowFixture, ThePeriodicCheckStoresTheTimeEveryTwentySecondsAndRefreshesFromStageFour) {
    struct Case {
        int stage;
        bool refreshes;
    };
    for (const Case& c : {Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        SaveRecord(R"({"gold":100000,"currentStage":)" + std::to_string(c.stage) +
                   R"(,"actorDict":{"13":101}})");
        OpenBoard();
        ASSERT_TRUE(Shown("addShortGoldBtn"));
        // Poor now, without a refresh: the gold buttons change only when the check refreshes them.
        Ud().gold = 0;
        engine::StoredSettings::SetString(OffLinePage::kLastTimeKey, "0");

        harness->Seconds(4.5);  // the first check comes 5 s after the page started
        EXPECT_EQ(harness->Setting(OffLinePage::kLastTimeKey), "0");
        EXPECT_TRUE(Shown("addShortGoldBtn"));
        harness->Seconds(1.0);
        const std::string firstCheck = harness->Setting(OffLinePage::kLastTimeKey).value_or("");
        EXPECT_NE(firstCheck, "0");
        EXPECT_NEAR(std::stod(firstCheck.empty() ? "0" : firstCheck), harness->WallClockNow(), 1.5);
        EXPECT_EQ(Shown("addShortGoldBtn"), !c.refreshes);

        Ud().gold = 100000;
        harness->Seconds(18.5);
        EXPECT_EQ(harness->Setting(OffLinePage::kLastTimeKey), firstCheck);
        EXPECT_EQ(Shown("addShortGoldBtn"), !c.refreshes);
        harness->Seconds(1.0);  // 20 s after the first check
        EXPECT_NE(harness->Setting(OffLinePage::kLastTimeKey), firstCheck);
        EXPECT_TRUE(Shown("addShortGoldBtn"));
        Restart();
    }
}

TEST_F(FlowFixture, ThePlaneFliesAfterAResultPageFromStageFourOn) {
    struct Case {
        int stage;
        bool flies;
    };
    for (const Case& c : {Case{3, false}, Case{4, true}, Case{9, true}}) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        SaveRecord(EmptyBoardAt(c.stage));
        OpenBoard();
        engine::GameObject* plane = harness->Find("airplane");
        ASSERT_NE(plane, nullptr);
        EXPECT_FALSE(plane->activeSelf());

        ASSERT_TRUE(PlayAndCloseResult()) << harness->LastFailure();
        harness->Seconds(0.2);
        EXPECT_EQ(plane->activeSelf(), c.flies);
        if (c.flies) {
            const float start = plane->transform().localPosition().x;
            EXPECT_GT(start, -16.0f - 1e-3f);
            EXPECT_LT(start, 0.0f);
            harness->Seconds(6.0);
            EXPECT_GT(plane->transform().localPosition().x, start);
            harness->Seconds(7.0);  // 12 s of flight: at x = 13 and gone
            EXPECT_FALSE(plane->activeSelf());
            EXPECT_NEAR(plane->transform().localPosition().x, 13.0f, 1e-3f);
        }
        Restart();
    }
}

TEST_F(FlowFixture, TheOfflineButtonOpensThePageWithTheBankAndHidesOnceTheBankIsGone) {
    SaveRecord(EmptyBoardAt(5));
    SaveOfflineClock(2.5, 1);  // 1 hour banked before, 2 more now
    OpenBoard();
    ASSERT_TRUE(Shown("offlineBtn"));
    EXPECT_EQ(harness->Setting(OffLinePage::kOfflineKey), "3");

    // Closed without collecting: the button stays and opens the page again with the same hours.
    for (int visit = 0; visit < 2; ++visit) {
        ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//offlineBtn")) << harness->LastFailure();
        harness->Frames(2);
        ASSERT_TRUE(PageOpen("OffLinePage"));
        EXPECT_EQ(harness->Text("Canvas/OffLinePage//goldCount"), BankOf(5, 3));
        ASSERT_TRUE(harness->Tap("Canvas/OffLinePage//closeBtn")) << harness->LastFailure();
        harness->Frames(2);
        EXPECT_FALSE(PageOpen("OffLinePage"));
        EXPECT_TRUE(Shown("offlineBtn"));
    }

    // A bank emptied elsewhere: the press only hides the button.
    engine::StoredSettings::SetInt(OffLinePage::kOfflineKey, 0);
    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//offlineBtn")) << harness->LastFailure();
    harness->Frames(2);
    EXPECT_FALSE(PageOpen("OffLinePage"));
    EXPECT_FALSE(Shown("offlineBtn"));
}

TEST_F(FlowFixture, WinningTheLastStageNeverSavesAStageWithoutARowAndTheBoardReplaysIt) {
    SaveRecord(R"({"gold":50,"currentStage":3,"actorDict":{"11":108,"12":108,"13":108,"14":108,"15":108}})");
    engine::StoredSettings::SetInt(Util::kRateSeeKey, 1);  // no rating prompt over the result page
    OpenBoard();
    // A table whose last stage is 3.
    auto& stages = DataManager::GetInstance().GetStageData();
    for (auto it = stages.begin(); it != stages.end();) it = it->first > 3 ? stages.erase(it) : std::next(it);

    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
    for (int i = 0; i < 60 * 90 && !PageOpen("GameOverPage"); ++i) harness->Frames(1);
    ASSERT_TRUE(PageOpen("GameOverPage")) << "the battle never ended";
    harness->Frames(1);  // the page starts
    // Leaving the game on the result page keeps a record that the next start can build.
    const std::string stored = engine::StoredSettings::GetString("USER_DATA");
    EXPECT_NE(stored.find("\"currentStage\":3"), std::string::npos) << stored;
    EXPECT_EQ(harness->Text("Canvas/GameOverPage//victoryReward"),
              "+" + GameCommon::GetShowStr(stages.at(3).bonus * stages.at(3).bonusBuff));

    harness->Seconds(2.2);
    ASSERT_TRUE(harness->Tap("Canvas/GameOverPage//thankBtn")) << harness->LastFailure();
    harness->Seconds(0.8);
    EXPECT_FALSE(PageOpen("GameOverPage"));
    bool toast = false;
    for (auto* text : harness->Find("Canvas")->GetComponentsInChildren<engine::ui::Text>(true))
        toast = toast || text->text() == "coming soon";
    EXPECT_TRUE(toast);
    EXPECT_EQ(Ud().currentStage, 3);
    EXPECT_EQ(harness->Text("Canvas/ShowInfoPage//stageLabel"), "LEVEL3");
    EXPECT_FALSE(DataManager::GetInstance().enemyActors.empty()) << "the last stage's enemies are back";
}
