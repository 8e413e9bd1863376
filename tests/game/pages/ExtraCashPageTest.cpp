/*
 * Checks the extra cash page: the reward it offers, how collecting pays it, and what closing
 * leaves untouched. OpenWithPrices launches the game, writes the stage and fighter counters into
 * the user data, sets the gold to 50 and only then pushes the page. The tests then tap buttons by
 * path, let frames or seconds pass, and read the gold, the visible parts and the recorded
 * analytics.
 */
#include <string>
#include <vector>

#include "SidePagesFixture.h"
#include "game/pages/ExtraCashPage.h"

class ExtraCashPageTest : public SidePagesFixture {
  protected:
    // Stage 1 prices a fighter at 2 × its counter (the stage's price step is not reached yet).
    ExtraCashPage* OpenWithPrices(int32_t meleeCounter, int32_t rangedCounter) {
        Launch();
        UserData& ud = DataManager::GetInstance().ud;
        ud.currentStage = 1;
        ud.nearIndex = meleeCounter;
        ud.farIndex = rangedCounter;
        ud.stageNearIndex = 1;
        ud.stageFarIndex = 1;
        SetGold(50);
        return Push<ExtraCashPage>();
    }
};

TEST_F(ExtraCashPageTest, TheBoxOffersTheDearerOfTheTwoFighterPrices) {
    struct Case {
        const char* name;
        int32_t melee, ranged;
    };
    // Doubling the counters gives prices of 900 and 1500. The two orders keep 1500 as the answer,
    // so a page that read just one of the lines would fail one case.
    for (const Case& c : std::vector<Case>{{"ranged dearer", 450, 750}, {"melee dearer", 750, 450}}) {
        SCOPED_TRACE(c.name);
        ExtraCashPage* page = OpenWithPrices(c.melee, c.ranged);
        ASSERT_NE(page, nullptr);
        EXPECT_DOUBLE_EQ(page->rewardNum, 1500);
        EXPECT_EQ(harness->Text("Canvas/ExtraCashPage//reward"), "1500");
        EXPECT_TRUE(Active("Canvas/ExtraCashPage//closeBox"));
        EXPECT_FALSE(Active("Canvas/ExtraCashPage//openBox"));
        UIManager::GetInstance().PopPage();
        Restart();
    }
}

TEST_F(ExtraCashPageTest, CollectingTwiceStartsOneVideoPaysOnceAndClosesAfterTheGoldFlies) {
    ASSERT_NE(OpenWithPrices(450, 750), nullptr);
    TapOrFail("Canvas/ExtraCashPage//collectBtn");
    TapOrFail("Canvas/ExtraCashPage//collectBtn");
    harness->Frames(1);  // without an ad network the video pays on the next turn

    EXPECT_DOUBLE_EQ(Gold(), 50 + 1500);
    EXPECT_FALSE(Active("Canvas/ExtraCashPage//closeBox"));
    EXPECT_TRUE(Active("Canvas/ExtraCashPage//openBox"));
    EXPECT_TRUE(Active("Canvas/ExtraCashPage//getGold"));
    EXPECT_EQ(analytics->Named("video_click").size(), 1u);
    // The two waits add up to 1.55 s, so the page must close between 1.4 s and 1.55 s after the
    // payout.
    harness->Seconds(1.4);
    EXPECT_TRUE(IsOpen("ExtraCashPage"));
    harness->Seconds(0.15);
    EXPECT_FALSE(IsOpen("ExtraCashPage"));
    EXPECT_DOUBLE_EQ(Gold(), 50 + 1500);

    EXPECT_EQ(EventNamesWithActivity("金币补给"),
              (std::vector<std::string>{"activity_start", "activity_reward"}));
    const auto rewards = analytics->Named("activity_reward");
    ASSERT_EQ(rewards.size(), 1u);
    // An ordered_json dumps its keys in insertion order, so this checks the order of the two
    // parameters as well as their values.
    EXPECT_EQ(Leading(rewards[0].params, 2),
              nlohmann::ordered_json({{"activity_name", "金币补给"}, {"mode_level", 1}}).dump());
}

TEST_F(ExtraCashPageTest, ClosingPaysNothingAndLeavesThePrices) {
    ASSERT_NE(OpenWithPrices(450, 750), nullptr);
    TapOrFail("Canvas/ExtraCashPage//closeBtn");
    harness->Frames(2);
    EXPECT_FALSE(IsOpen("ExtraCashPage"));
    EXPECT_DOUBLE_EQ(Gold(), 50);
    // Still 2 × 750: closing must not move the ranged counter.
    EXPECT_DOUBLE_EQ(DataManager::GetInstance().GetBuyRoleNeed(1, 2), 1500);
    EXPECT_TRUE(analytics->Named("activity_reward").empty());
}
