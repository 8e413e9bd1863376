// The guided first two stages on the real main page: what shows, where the drag may go, what is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardFixture.h"

namespace {

// Returns the reported guide steps in the order they were sent, so comparing the whole list also
// catches repeated or extra reports. The check inside fails the calling test if another activity
// was reported under the same event.
std::vector<std::string> GuideSteps(const RecordingAnalytics& analytics) {
    std::vector<std::string> steps;
    for (const auto& sent : analytics.Named("activity_complete")) {
        EXPECT_EQ(sent.params["activity_name"], "guide");
        steps.push_back(sent.params["activity_param1"].get<std::string>());
    }
    return steps;
}

}  // namespace

TEST_F(BoardFixture, ANewPlayerIsLedToBuyARangedFighterMoveTheMeleeOneAndPlay) {
    OpenBoard();
    SetRecord([](UserData& ud) { ud.gold = 2; });  // the first-start gift
    EXPECT_TRUE(Shown("addLongGoldBtn"));
    for (const char* hidden : {"addShortGoldBtn", "addShortAdBtn", "addShortSuperAdBtn", "addLongAdBtn",
                               "addLongSuperAdBtn", "playBtn"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_TRUE(Shown("blackNode"));
    EXPECT_TRUE(Shown("moveAnimation"));

    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//addLongGoldBtn")) << harness->LastFailure();
    // Ranged fighters fill the back row in the order 3, 2, 4. Cell 3 already holds the melee
    // fighter, so the new one lands on 2.
    EXPECT_EQ(Board(), (std::map<int32_t, int32_t>{{2, 201}, {3, 101}}));
    EXPECT_FALSE(Shown("blackNode"));
    EXPECT_TRUE(Shown("moveAnimation2"));  // the move hint
    EXPECT_FALSE(Shown("playBtn"));

    DragCells(2, {7});  // only cell 3 can be picked up
    EXPECT_EQ(Board(), (std::map<int32_t, int32_t>{{2, 201}, {3, 101}}));
    DragCells(3, {8});  // anywhere but cell 13 goes back to cell 3
    EXPECT_EQ(Board(), (std::map<int32_t, int32_t>{{2, 201}, {3, 101}}));
    // The accepted move goes through real pointer input, while the refused ones above raise the
    // cell events directly on the page.
    ASSERT_TRUE(harness->Drag("actorNode/self/grid3", "actorNode/self/grid13")) << harness->LastFailure();
    harness->Frames(2);
    EXPECT_EQ(Board(), (std::map<int32_t, int32_t>{{2, 201}, {13, 101}}));
    EXPECT_TRUE(Shown("playBtn"));
    EXPECT_TRUE(Shown("moveAnimation"));
    const std::string saved = *harness->Setting("USER_DATA");
    EXPECT_NE(saved.find("\"2\":201"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"13\":101"), std::string::npos) << saved;
    // Exactly two entries: the two refused drags reported nothing.
    EXPECT_EQ(GuideSteps(*analytics), (std::vector<std::string>{"第1关招募棋子", "第1关拖动棋子"}));
}

TEST_F(BoardFixture, StageTwoLeadsToAMergeAndALostAttemptGoesStraightToPlay) {
    OpenBoard();
    SetRecord([](UserData& ud) {
        ud.currentStage = 2;
        ud.actorDict = {{13, 101}, {2, 201}};
        ud.gold = 100;
    });
    EXPECT_TRUE(Shown("addShortGoldBtn"));
    EXPECT_FALSE(Shown("addLongGoldBtn"));
    EXPECT_FALSE(Shown("playBtn"));
    page->OnAddShortGoldBtnClicked();
    // The first two stages place melee fighters from the back row too, so the purchase lands on
    // cell 3, away from its equal on 13.
    EXPECT_EQ(Board().at(3), 101);
    DragCells(3, {13});
    // Two 101 become one 102 on the cell dropped on. Level 2 is new to this player, so the
    // showcase runs before the play button appears.
    EXPECT_EQ(Board(), (std::map<int32_t, int32_t>{{13, 102}, {2, 201}}));
    EXPECT_EQ(Ud().shortMaxLevel, 2);
    EXPECT_EQ(GuideSteps(*analytics), (std::vector<std::string>{"第2关招募棋子", "第2关拖动棋子"}));
    harness->Seconds(4.5);  // the new level's showcase
    EXPECT_TRUE(Shown("playBtn"));

    // Puts the record in the state after a lost attempt: stageNearIndex is back at its starting
    // value of 1, so no purchase counts for this try, and still play is offered at once.
    SetRecord([](UserData& ud) {
        ud.stageIndex = 1;
        ud.stageNearIndex = 1;
    });
    EXPECT_TRUE(Shown("playBtn"));
    EXPECT_FALSE(Shown("summonBtn"));
}

TEST_F(BoardFixture, AGoldPressInAGuidedStageIsReportedEvenWithoutGold) {
    OpenBoard();
    SetRecord([](UserData& ud) {
        ud.currentStage = 2;
        ud.gold = 0;
    });
    page->OnAddShortGoldBtnClicked();
    // 1 is the starting value: the press is reported, but no purchase is counted.
    EXPECT_EQ(Ud().stageNearIndex, 1);
    EXPECT_EQ(GuideSteps(*analytics), (std::vector<std::string>{"第2关招募棋子"}));
}
