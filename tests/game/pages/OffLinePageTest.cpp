/*
 * Exercises offline earnings from both ends: the clock step that turns time away into banked
 * hours, and the page that pays those hours out as gold. The clock tests plant a stored timestamp
 * and bank, move the harness wall clock, call RunOfflineClock and read back the settings and
 * returned flags. The page tests open the page through one helper that fixes stage, gold and bank,
 * then press buttons and let harness time run so the delayed close can happen. Gold, the stored
 * bank, the reward event and the analytics records are compared together, because a collect has to
 * change them as one.
 */
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "SidePagesFixture.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/EventManager.h"
#include "game/pages/OffLinePage.h"

namespace {

// Kept at file scope because the listener is a plain function with no state of its own. The page
// helper sets it back to zero, so a count covers one opening of the page.
int offlineRewardEvents = 0;
void CountOfflineReward() {
    ++offlineRewardEvents;
}

}  // namespace

class OffLinePageTest : public SidePagesFixture {
  protected:
    static constexpr double kNow = 1'700'000'000.0;

    // Stage 7 with a bonus of 150 and 4 banked hours on the page.
    OffLinePage* OpenStageSevenWithFourHours() {
        // The launch has to come first: it loads the stage table that the lines below index and
        // change. Gold, bonus and bank are then set before the push, so the page starts from them.
        // The expected base reward is 150 * 4 = 600.
        Launch();
        DataManager& dm = DataManager::GetInstance();
        dm.ud.currentStage = 7;
        dm.GetStageData().at(7).bonus = 150;
        SetGold(100);
        // The bank is given twice, here as the stored setting that a collect empties and below as
        // the page's own data. The two must agree.
        engine::StoredSettings::SetInt(OffLinePage::kOfflineKey, 4);
        offlineRewardEvents = 0;
        EventManager::GetInstance().AddListener("GetOffLineReward", &CountOfflineReward);
        return Push<OffLinePage>({int32_t{4}});
    }
};

// Hours are whole and rounded down: 2 h 59 min is 10740 s, and 10740 / 3600 gives 2. The sum is
// held between 0 and 10, so 72 hours on top of 4 end at 10. A negative bank counts as empty, which
// is why -2397 plus two hours gives 2, and a stored 50 comes down to 10 even with no time away.
TEST_F(OffLinePageTest, TheClockBanksWholeHoursFromZeroToTenAndASetBackClockBanksNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> lastTime;  // nothing: never stored
        int banked;
        double secondsAway;
        int expectedBank;
        bool expectError;
    };
    const std::vector<Case> cases = {
        {"first run", std::nullopt, 0, 0, 0, false},
        {"2 h 59 min", std::to_string(static_cast<int64_t>(kNow)), 0, 2 * 3600 + 59 * 60, 2, false},
        {"3 days on top of 4", std::to_string(static_cast<int64_t>(kNow)), 4, 3 * 86400, 10, false},
        {"clock 1 h 30 min earlier", std::to_string(static_cast<int64_t>(kNow)), 5, -5400, 5, false},
        {"clock 100 days earlier", std::to_string(static_cast<int64_t>(kNow)), 3, -100.0 * 86400, 3, false},
        // What a far-future --utc once stored: the difference overflows 64 bits.
        {"oldest possible LAST_TIME", std::string("-9223372036854775808"), INT32_MIN, 3600, 10, false},
        {"LAST_TIME in the far future", std::string("9223372036854775807"), 4, 0, 4, false},
        {"negative bank", std::to_string(static_cast<int64_t>(kNow)), -2397, 2 * 3600, 2, false},
        {"bank above the cap", std::to_string(static_cast<int64_t>(kNow)), 50, 0, 10, false},
        {"unparsable", std::string("yesterday"), 3, 7200, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one settings store, so a timestamp or bank left by the row before would
        // change this one's result.
        engine::StoredSettings::DeleteAll();
        if (c.lastTime) engine::StoredSettings::SetString(OffLinePage::kLastTimeKey, *c.lastTime);
        // A bank of 0 is left unstored, so those rows also cover a missing key.
        if (c.banked != 0) engine::StoredSettings::SetInt(OffLinePage::kOfflineKey, c.banked);
        harness->SetWallClock(kNow + c.secondsAway);
        engine::LogCapture capture;

        const OfflineClockResult result = OffLinePage::RunOfflineClock();

        EXPECT_EQ(engine::StoredSettings::GetInt(OffLinePage::kOfflineKey, 0), c.expectedBank);
        // The timestamp moves to the present in every row, including a clock set back and text
        // that can't be parsed. One bad value therefore spoils only one run.
        EXPECT_EQ(harness->Setting(OffLinePage::kLastTimeKey),
                  std::to_string(static_cast<int64_t>(kNow + c.secondsAway)));
        // The unparsable row keeps its 3 hours but still gets no button in that run.
        EXPECT_EQ(result.showButton, c.expectedBank >= 1 && !c.expectError);
        EXPECT_FALSE(result.pushed);  // no ad network: the button is the way in
        EXPECT_EQ(capture.Contains("LAST_TIME \"yesterday\" is not a time"), c.expectError);
    }
}

TEST_F(OffLinePageTest, TheClockOpensThePageAtOnceWhenARewardedVideoIsReady) {
    Launch();
    auto ads = std::make_shared<StandInAds>();
    ads->ready = true;
    AdsController::adsInstance = ads;
    engine::StoredSettings::SetString(OffLinePage::kLastTimeKey, std::to_string(static_cast<int64_t>(kNow)));
    // Three whole hours with no stored bank, so the pushed page must carry exactly 3.
    harness->SetWallClock(kNow + 3 * 3600);

    const OfflineClockResult result = OffLinePage::RunOfflineClock();

    EXPECT_TRUE(result.pushed);
    auto* page = dynamic_cast<OffLinePage*>(UIManager::GetInstance().GetActiveUIPageByName("OffLinePage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->hour, 3);
}

TEST_F(OffLinePageTest, EachCollectPaysItsMultipleOnceEmptiesTheBankAndCloses) {
    struct Case {
        const char* button;
        double paid;
        const char* doubled;
        double closedBy;   // seconds after the press
        double openUntil;  // still open this long after the press
    };
    for (const Case& c :
         std::vector<Case>{{"getBtn", 600, "否", 1.55, 1.4}, {"adBtn", 1200, "是", 0.75, 0.6}}) {
        SCOPED_TRACE(c.button);
        OffLinePage* page = OpenStageSevenWithFourHours();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(harness->Text("Canvas/OffLinePage//goldCount"), "600");
        EXPECT_DOUBLE_EQ(page->reward, 600);

        const std::string button = std::string("Canvas/OffLinePage//") + c.button;
        TapOrFail(button);
        TapOrFail(button);  // the second press does nothing
        harness->Seconds(c.openUntil);
        EXPECT_TRUE(IsOpen("OffLinePage"));
        EXPECT_DOUBLE_EQ(Gold(), 100 + c.paid);
        // The default of -1 tells a stored 0 from a key that was removed: the bank must be written
        // as empty.
        EXPECT_EQ(engine::StoredSettings::GetInt(OffLinePage::kOfflineKey, -1), 0);
        EXPECT_EQ(offlineRewardEvents, 1);
        harness->Seconds(c.closedBy - c.openUntil);
        EXPECT_FALSE(IsOpen("OffLinePage"));
        EXPECT_DOUBLE_EQ(DataManager::GetInstance().ud.gold, 100 + c.paid);

        const auto rewards = analytics->Named("activity_reward");
        ASSERT_EQ(rewards.size(), 1u);
        EXPECT_EQ(Leading(rewards[0].params, 3),
                  nlohmann::ordered_json(
                      {{"activity_name", "离线奖励"}, {"mode_level", 7}, {"activity_param1", c.doubled}})
                      .dump());
        EXPECT_EQ(EventNamesWithActivity("离线奖励"),
                  (std::vector<std::string>{"activity_start", "activity_reward"}));

        // The paid gold is in the saved record, not only in memory.
        Restart();
        Launch();
        EXPECT_DOUBLE_EQ(Gold(), 100 + c.paid);
        Restart();
        // The recorded events outlast the restart, and the next row expects exactly one reward
        // among them.
        analytics->events.clear();
    }
}

TEST_F(OffLinePageTest, OneCollectByEitherButtonEndsCollectingAndThePageClosesOnce) {
    struct Case {
        std::vector<const char*> presses;  // within the page's closing delay
        double paid;
    };
    for (const Case& c : std::vector<Case>{
             {{"adBtn", "getBtn"}, 1200}, {{"getBtn", "adBtn"}, 600}, {{"getBtn", "closeBtn"}, 600}}) {
        SCOPED_TRACE(std::string(c.presses[0]) + " then " + c.presses[1]);
        engine::LogCapture log;
        ASSERT_NE(OpenStageSevenWithFourHours(), nullptr);
        for (const char* button : c.presses) {
            TapOrFail(std::string("Canvas/OffLinePage//") + button);
            harness->Seconds(0.1);
        }
        // Two pauses of 0.1 s plus 1.6 s make 1.8 s since the first press. That is past 1.65 s,
        // when a getBtn press made second would close the page if it were wrongly accepted.
        harness->Seconds(1.6);
        EXPECT_FALSE(IsOpen("OffLinePage"));
        EXPECT_DOUBLE_EQ(Gold(), 100 + c.paid);
        EXPECT_EQ(offlineRewardEvents, 1);
        EXPECT_EQ(analytics->Named("activity_reward").size(), 1u);
        EXPECT_TRUE(IsOpen("ShowInfoPage"));  // a late close never pops the page beneath
        EXPECT_FALSE(log.Contains("can't find the uipage"));
        Restart();
        analytics->events.clear();
    }
}

TEST_F(OffLinePageTest, ClosingKeepsTheBankAndPaysNothing) {
    ASSERT_NE(OpenStageSevenWithFourHours(), nullptr);
    TapOrFail("Canvas/OffLinePage//closeBtn");
    harness->Frames(2);
    EXPECT_FALSE(IsOpen("OffLinePage"));
    EXPECT_DOUBLE_EQ(Gold(), 100);
    EXPECT_EQ(engine::StoredSettings::GetInt(OffLinePage::kOfflineKey, 0), 4);
    EXPECT_EQ(offlineRewardEvents, 0);
    EXPECT_TRUE(analytics->Named("activity_reward").empty());
}

TEST_F(OffLinePageTest, TheVideoButtonShowsWhetherAVideoIsReadyEachFrame) {
    ASSERT_NE(OpenStageSevenWithFourHours(), nullptr);
    auto ads = std::make_shared<StandInAds>();
    AdsController::adsInstance = ads;
    // Off, on and off again on one open page, so both directions of the change are seen. The ad
    // network is installed after the page has opened, so readiness can't be something the page
    // read once at its start.
    for (bool ready : {false, true, false}) {
        ads->ready = ready;
        harness->Frames(1);
        EXPECT_EQ(Active("Canvas/OffLinePage//adNode"), ready) << ready;
        EXPECT_EQ(Active("Canvas/OffLinePage//load"), !ready) << ready;
    }
}
