// Placement of new fighters, the recruit buttons and their prices, and the developer panel, on the real
// main page.
#include <gtest/gtest.h>

#include <vector>

#include "BoardFixture.h"
#include "engine/core/Log.h"
#include "game/data/GlobalData.h"

namespace {

// Leaves gold, levels and purchase counters as they are; a test that depends on them sets them
// itself.
void EmptyBoardAt(UserData& ud, int32_t stage) {
    ud.currentStage = stage;
    ud.actorDict.clear();
}

}  // namespace

// Asks for the next free cell and then adds a fighter, over and over, so the list of answers shows
// the order of filling.
TEST_F(BoardFixture, NewFightersFillTheCellsInTheOrderOfTheirKindAndStage) {
    OpenBoard();
    struct Case {
        int32_t stage;
        int32_t roleId;
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {3,
         101,
         {13, 12, 14, 11, 15, 8}},  // melee: the front row from its middle outward, then the middle row
        {3, 201, {3, 2, 4}},        // ranged: the back row first
        {2, 101, {3, 2}},           // the first two stages place melee like ranged
    };
    for (const Case& c : cases) {
        SetRecord([&](UserData& ud) { EmptyBoardAt(ud, c.stage); });
        std::vector<int32_t> placed;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            // Must be asked before OnAddRole: the answer is the cell the coming fighter will take,
            // and asking doesn't reserve it.
            const int32_t cell = page->GetEmptyNewPos(c.roleId);
            placed.push_back(cell);
            page->OnAddRole(c.roleId);
        }
        EXPECT_EQ(placed, c.cells) << "stage " << c.stage << " fighter " << c.roleId;
        EXPECT_EQ(Board(), SceneBoard());
        harness->Frames(1);
        // Object names follow side, kind, id and cell, so 101 on its first cell is self_1_101|13,
        // with 1 from 101 / 100.
        EXPECT_NE(harness->Find("actorNode/self_" + std::to_string(c.roleId / 100) + "_" +
                                std::to_string(c.roleId) + "|" + std::to_string(c.cells[0])),
                  nullptr);
    }
}

TEST_F(BoardFixture, AFourFighterRecruitPlacesOnlyWhatFitsAndAFullBoardHidesThePanel) {
    OpenBoard();
    SetRecord([](UserData& ud) {
        ud.currentStage = 5;
        ud.actorDict.clear();
        // Fills 13 of the 15 cells, so two of the four fighters find room and the other two are
        // dropped.
        for (int32_t cell = 1; cell <= 13; ++cell) ud.actorDict[cell] = 101;
    });
    page->SeeShortSuperAdOver();
    EXPECT_EQ(Board().size(), 15u);
    // The counter rises by one for the whole recruit, however many fighters were placed.
    EXPECT_EQ(Ud().shortAdd4, 1);
    // 0 means that the board is full, which works because cells are numbered from 1.
    EXPECT_EQ(page->GetEmptyNewPos(101), 0);
    page->RefreshAddButton();
    EXPECT_FALSE(Shown("summonBtn"));
    EXPECT_TRUE(Shown("playBtn"));
}

TEST_F(BoardFixture, AffordabilityIsStrictButAGoldPressBuysAtTheExactPrice) {
    OpenBoard();
    SetRecord([](UserData& ud) {
        EmptyBoardAt(ud, 3);
        ud.actorDict[3] = 201;
    });
    const double price = page->GetShortCost();
    // Gold equal to the price is the edge case: the display wants more than the price and offers
    // the ad, while the purchase itself accepts the exact amount.
    Ud().gold = price;
    // Cleared first, so that the true found below must come from RefreshAddButton.
    DataManager::GetInstance().reduceSuperAdTime = false;
    page->RefreshAddButton();
    EXPECT_FALSE(Shown("addShortGoldBtn"));
    EXPECT_TRUE(Shown("addShortAdBtn"));
    EXPECT_TRUE(DataManager::GetInstance().reduceSuperAdTime);

    // The button is hidden at this point, so its handler is called directly instead of through a
    // tap.
    page->OnAddShortGoldBtnClicked();
    EXPECT_DOUBLE_EQ(Ud().gold, 0.0);
    // The counter starts at 1, so 2 means one purchase in this stage.
    EXPECT_EQ(Ud().stageNearIndex, 2);
    // From stage 3 on, melee fighters start in the middle of the front row, cell 13.
    EXPECT_EQ(Board().at(13), 101);
    EXPECT_GT(page->GetShortCost(), price);  // every purchase raises the next price
}

TEST_F(BoardFixture, TheSuperOfferComesAfterTheCoolDownForTheKindThePlayerCannotAfford) {
    OpenBoard();
    DataManager& dm = DataManager::GetInstance();
    SetRecord([](UserData& ud) {
        EmptyBoardAt(ud, 5);
        ud.actorDict[13] = 101;
        // melee 10 x 2 x 2 = 40, ranged 10 x 2 x 1 + 5 x 2 = 30
        ud.nearIndex = 2;
        ud.stageNearIndex = 1;
        ud.farIndex = 1;
        ud.stageFarIndex = 3;
        // Between the two prices: enough for the ranged fighter at 30, too little for the melee
        // one at 40. That makes melee the kind the offer has to choose.
        ud.gold = 35;
    });
    // Overrides the stage's price row after the board was rebuilt, so the new prices appear with
    // the next RefreshAddButton.
    dm.GetStageData()[5].buyCoefficient = 10;
    dm.GetStageData()[5].buyRate = 5;
    dm.reduceSuperAdTime = false;
    dm.superAdTimeCold = GlobalData::GetSuperAdTime();
    dm.superAdType = "";
    page->RefreshAddButton();
    EXPECT_EQ(harness->Text("Canvas/ShowInfoPage//shortText"), "40");
    EXPECT_EQ(harness->Text("Canvas/ShowInfoPage//longText"), "30");
    EXPECT_TRUE(Shown("addLongGoldBtn"));
    EXPECT_FALSE(Shown("addLongAdBtn"));
    EXPECT_TRUE(Shown("addShortAdBtn"));
    EXPECT_FALSE(Shown("addShortSuperAdBtn"));
    EXPECT_TRUE(dm.reduceSuperAdTime);
    // The refresh merely allows the count to run; the time itself goes down in the page's frames.
    EXPECT_FLOAT_EQ(dm.superAdTimeCold, 60.0f);

    // The page counts the cool-down down frame by frame.
    dm.superAdTimeCold = 0.5f;
    // One second is more than the half second left, so the count has run out before the next
    // refresh looks at it.
    harness->Seconds(1.0);
    EXPECT_LE(dm.superAdTimeCold, 0.0f);
    {
        engine::LogCapture log;
        page->RefreshAddButton();
        EXPECT_TRUE(log.Contains("vok shortProgress active"));
    }
    // The offer is kept here between refreshes, which is how the next one can tell a repeated
    // offer from a new one.
    EXPECT_EQ(dm.superAdType, "short");
    EXPECT_TRUE(Shown("addShortSuperAdBtn"));
    EXPECT_TRUE(Shown("shortProgress"));
    EXPECT_FALSE(Shown("addShortAdBtn"));
    EXPECT_FALSE(harness->Find("Canvas/ShowInfoPage//playBtn")->GetComponent<engine::Animator>()->enabled());

    page->RefreshAddButton();  // the same offer again: no longer new
    EXPECT_TRUE(Shown("addShortSuperAdBtn"));
    EXPECT_FALSE(Shown("shortProgress"));

    // With reward ads off, the press grants the recruit at once: 1 fighter + 4 = 5.
    DataManager::GetInstance().showRewardAd = false;
    page->OnAddShortSuperAdBtnClicked();
    EXPECT_EQ(Ud().shortAdd4, 1);
    EXPECT_EQ(Board().size(), 5u);
    EXPECT_FALSE(Shown("addShortSuperAdBtn"));
    // Taking the offer clears its type and restarts the full count, so the next refresh can't
    // bring it straight back.
    EXPECT_FLOAT_EQ(dm.superAdTimeCold, 60.0f);
    EXPECT_EQ(dm.superAdType, "");
}

TEST_F(BoardFixture, PlayDropsAShownOfferAndStartsTheBattle) {
    OpenBoard();
    DataManager& dm = DataManager::GetInstance();
    SetRecord([](UserData& ud) {
        EmptyBoardAt(ud, 5);
        ud.actorDict[13] = 101;
        ud.gold = 0;
    });
    // The count has run out and there is no gold, so this refresh must make an offer. The test
    // doesn't care which kind, and therefore checks both buttons later.
    dm.superAdTimeCold = 0.0f;
    page->RefreshAddButton();
    ASSERT_NE(dm.superAdType, "");
    engine::LogCapture log;
    ASSERT_TRUE(harness->Tap("Canvas/ShowInfoPage//playBtn")) << harness->LastFailure();
    EXPECT_TRUE(log.Contains("start game"));
    EXPECT_TRUE(dm.gameStart);
    EXPECT_EQ(dm.superAdType, "");
    EXPECT_FALSE(Shown("addShortSuperAdBtn"));
    EXPECT_FALSE(Shown("addLongSuperAdBtn"));
    // Not compared with exactly 60, because the tap may let some frames pass and the count is
    // already going down.
    EXPECT_GT(dm.superAdTimeCold, 59.0f);  // a full new count: nothing is affordable with no gold
    EXPECT_TRUE(Shown("fight"));
    EXPECT_FALSE(Shown("info"));
    const auto starts = analytics->Named("game_start");
    // One tap must report one start, with the stage played as its level.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].params["mode_level"], 5);
    EXPECT_EQ(starts[0].params["activity_param1"], "首次");
}

TEST_F(BoardFixture, DeveloperButtonsChangeGoldAndStages) {
    OpenBoard();
    // Invokes the click event directly, so it doesn't matter whether the panel can be reached on
    // screen. A failed ASSERT in here leaves the lambda and not the test.
    const auto tap = [&](const std::string& button) {
        ASSERT_NE(harness->Find("Canvas/ShowInfoPage//" + button), nullptr) << button;
        harness->Find("Canvas/ShowInfoPage//" + button)->GetComponent<engine::ui::Button>()->onClick.Invoke();
    };
    SetRecord([](UserData& ud) { ud.gold = 0; });
    tap("Button3");
    EXPECT_DOUBLE_EQ(Ud().gold, 10000.0);
    SetRecord([](UserData& ud) { ud.gold = 5000; });
    tap("Button11");
    // The button takes 10000 without stopping at zero: 5000 - 10000 = -5000.
    EXPECT_DOUBLE_EQ(Ud().gold, -5000.0);

    struct Case {
        int32_t from;
        const char* button;
        int32_t to;
    };
    const auto last = static_cast<int32_t>(DataManager::GetInstance().GetStageData().size());
    ASSERT_GE(last, 10);
    // Jumps stop at both ends: 7 - 10 gives 1 and not -3, and last - 5 + 10 gives last.
    const Case cases[] = {
        {7, "backwardTenBtn", 1},       {25, "backwardTenBtn", 15}, {1, "backwardOneBtn", 1},
        {4, "forewardOneBtn", 5},       {4, "forewardTenBtn", 14},  {last - 5, "forewardTenBtn", last},
        {last, "forewardOneBtn", last},  // never past the last stage of the table
    };
    for (const Case& c : cases) {
        SetRecord([&](UserData& ud) { ud.currentStage = c.from; });
        tap(c.button);
        EXPECT_EQ(Ud().currentStage, c.to) << c.button << " from " << c.from;
        EXPECT_EQ(harness->Text("Canvas/ShowInfoPage//stageLabel"), "LEVEL" + std::to_string(c.to));
    }
    engine::LogCapture log;
    // One stage before the end, a jump of ten overshoots, and this must leave a message in the log
    // besides stopping at the last stage.
    SetRecord([last](UserData& ud) { ud.currentStage = last - 1; });
    tap("forewardTenBtn");
    EXPECT_TRUE(log.Contains("past the last stage"));
}
