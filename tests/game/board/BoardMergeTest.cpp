// Dragging and merging on the real main page, the new-level showcase, the plane tap and the result page.
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "engine/physics/Physics.h"

#include "game/battle/BattleEngine.h"

namespace {

// Stage 5 lies beyond the guided stages, so drags aren't tied to certain cells. With both top
// levels at 5, a merge into 106 counts as new unless the test raises shortMaxLevel afterwards.
void StageFiveWith(UserData& ud, std::map<int32_t, int32_t> board) {
    ud.currentStage = 5;
    ud.actorDict = std::move(board);
    ud.shortMaxLevel = 5;
    ud.longMaxLevel = 5;
}

}  // namespace

TEST_F(BoardFixture, DropsMoveToEmptyCellsAndOtherwiseReturnHome) {
    OpenBoard();
    struct Case {
        const char* what;
        std::map<int32_t, int32_t> before;
        int32_t from;
        std::initializer_list<int32_t> over;
        std::map<int32_t, int32_t> after;
    };
    // The last cell crossed decides. Crossing 12 and then 8 ends on 8, but crossing 8 and then 12
    // goes home, since 12 holds a different fighter and the empty 8 is no fallback. Two 110 stay
    // apart because no level follows.
    const Case cases[] = {
        {"empty cell", {{13, 101}}, 13, {12}, {{12, 101}}},
        {"a different fighter", {{13, 101}, {12, 201}}, 13, {12}, {{13, 101}, {12, 201}}},
        {"released outside every cell: the last qualifying cell",
         {{13, 101}, {12, 201}},
         13,
         {8, 12},
         {{13, 101}, {12, 201}}},
        {"the last empty cell crossed wins", {{13, 101}, {12, 201}}, 13, {12, 8}, {{8, 101}, {12, 201}}},
        {"an equal fighter of the top level", {{13, 110}, {12, 110}}, 13, {12}, {{13, 110}, {12, 110}}},
        {"its own cell", {{13, 101}}, 13, {13}, {{13, 101}}},
    };
    for (const Case& c : cases) {
        SetRecord([&](UserData& ud) { StageFiveWith(ud, c.before); });
        DragCells(c.from, c.over);
        EXPECT_EQ(Board(), c.after) << c.what;
        // The record and the scene objects are kept separately, so a drop that updates one and
        // forgets the other shows up here.
        EXPECT_EQ(SceneBoard(), c.after) << c.what;
        for (int32_t cell = 1; cell <= 15; ++cell)
            EXPECT_FALSE(Shown("select")) << c.what;  // every highlight off after the drop
        // The drop must also have been written to storage, where cells are quoted keys and ids
        // plain numbers, as in "12":101.
        const std::string saved = *harness->Setting("USER_DATA");
        for (const auto& [cell, id] : c.after)
            EXPECT_NE(saved.find("\"" + std::to_string(cell) + "\":" + std::to_string(id)), std::string::npos)
                << c.what << ": " << saved;
    }
}

TEST_F(BoardFixture, AMergeBelowTheHighestLevelLeavesOneFighterOfTheNextLevel) {
    OpenBoard();
    SetRecord([](UserData& ud) {
        StageFiveWith(ud, {{13, 105}, {12, 105}});
        // Level 6 is already known, so 105 + 105 = 106 happens without the showcase and the board
        // accepts presses right away.
        ud.shortMaxLevel = 6;
    });
    DragCells(12, {13});
    EXPECT_EQ(Board(), (std::map<int32_t, int32_t>{{13, 106}}));
    harness->Frames(1);
    EXPECT_EQ(SceneBoard(), (std::map<int32_t, int32_t>{{13, 106}}));
    EXPECT_NE(harness->Find("actorNode/self_1_106|13"), nullptr);
    // The dragged fighter's object must be gone as well, not merely missing from the record.
    EXPECT_EQ(harness->Find("actorNode/self_1_105|12"), nullptr);
    EXPECT_EQ(Ud().shortMaxLevel, 6);
    EXPECT_TRUE(page->clickActor);
}

// Follows the showcase along its timeline: the record changes at once, the fighter's object is
// swapped at 2 s, the page and the other fighters return at 3.5 s, and the new fighter page opens
// after that, before 4.3 s. The waits below add up, so changing one shifts all later checks.
TEST_F(BoardFixture, ANewLevelPlaysTheShowcaseAndOpensTheNewFighterPage) {
    OpenBoard();
    SetRecord([](UserData& ud) { StageFiveWith(ud, {{13, 105}, {12, 105}, {3, 201}}); });
    engine::GameObject* pageObject = harness->Find("Canvas/ShowInfoPage");
    DragCells(12, {13});
    // The record is final at once.
    EXPECT_EQ(Ud().shortMaxLevel, 6);
    // Saved state doesn't wait for the animation; while it plays, the record already says 106 and
    // the scene still shows 105.
    EXPECT_EQ(Board(), (std::map<int32_t, int32_t>{{13, 106}, {3, 201}}));
    EXPECT_FALSE(pageObject->activeSelf());
    EXPECT_FALSE(harness->Find("actorNode/self_2_201|3")->activeSelf());

    harness->Seconds(1.5);
    EXPECT_NE(harness->Find("actorNode/self_1_105|13"), nullptr);  // the old fighter until 2 s
    // 2.5 s in total, half a second past the swap.
    harness->Seconds(1.0);
    EXPECT_NE(harness->Find("actorNode/self_1_106|13"), nullptr);
    // Presses before 3.5 s pick nothing up.
    page->OnFloorPointerDown(13);
    EXPECT_FALSE(page->isPointerDown);
    EXPECT_FALSE(pageObject->activeSelf());

    harness->Seconds(1.2);  // 3.7 s
    EXPECT_TRUE(pageObject->activeSelf());
    EXPECT_TRUE(harness->Find("actorNode/self_2_201|3")->activeSelf());
    EXPECT_TRUE(page->clickActor);
    // The board is usable again a little before the new page covers it, so these two moments are
    // checked apart.
    EXPECT_FALSE(PageOpen("NewRolePage"));
    harness->Seconds(0.6);  // 4.3 s
    EXPECT_TRUE(PageOpen("NewRolePage"));
    EXPECT_EQ(PageCount("NewRolePage"), 1);
}

TEST_F(BoardFixture, TappingTheFlyingPlaneOpensTheExtraCashPageOnce) {
    OpenBoard();
    SetRecord([](UserData& ud) { StageFiveWith(ud, {{13, 101}}); });
    engine::GameObject* plane = harness->Find("airplane");
    ASSERT_NE(plane, nullptr);
    // The plane is switched on and put at a fixed spot, so the press has something to hit whatever
    // its flight is doing.
    plane->SetActive(true);
    plane->transform().SetLocalPosition({0.0f, 6.0f, 10.0f});
    harness->Frames(1);
    // The press alone sends the plane away, so the release happens over the board.
    ASSERT_TRUE(harness->Down("airplane")) << harness->LastFailure();
    harness->Frames(1);
    ASSERT_TRUE(harness->Up("actorNode/self/grid8")) << harness->LastFailure();
    harness->Frames(2);
    EXPECT_EQ(PageCount("ExtraCashPage"), 1);
    EXPECT_FALSE(plane->activeSelf());
    // Called directly, because the plane is hidden by now and can't be tapped.
    page->OnPlaneClicked();  // while the page is open a second tap opens nothing more
    harness->Frames(1);
    EXPECT_EQ(PageCount("ExtraCashPage"), 1);
}

TEST_F(BoardFixture, AClosedResultPageRebuildsTheBoardAndStepsBackPastTheLastStage) {
    OpenBoard();
    SetRecord([](UserData& ud) { StageFiveWith(ud, {{13, 101}}); });
    // The number of rows serves as the id of the last stage, which holds if ids run from 1 without
    // gaps; the next line checks that this id exists.
    const auto last = static_cast<int32_t>(DataManager::GetInstance().GetStageData().size());
    ASSERT_NE(DataManager::GetInstance().GetStageByID(last), nullptr);
    Ud().currentStage = last + 1;  // the last stage was won
    // Drops what opening the board reported, so the single game_unlock counted below belongs to
    // closing the result page.
    analytics->events.clear();
    page->OnUIMessage(UIMessageType::PopPage, "GameOverPage");
    harness->Frames(1);
    EXPECT_EQ(Ud().currentStage, last);
    EXPECT_EQ(harness->Text("Canvas/ShowInfoPage//stageLabel"), "LEVEL" + std::to_string(last));
    bool toast = false;
    // Inactive objects are searched too, so the message is found whether or not it is showing at
    // this moment.
    for (auto* text : harness->Find("Canvas")->GetComponentsInChildren<engine::ui::Text>(true))
        toast = toast || text->text() == "coming soon";
    EXPECT_TRUE(toast);
    harness->Seconds(0.2);
    EXPECT_TRUE(harness->Find("airplane")->activeSelf());  // from stage 4 on the plane flies
    const auto unlocks = analytics->Named("game_unlock");
    ASSERT_EQ(unlocks.size(), 1u);
    // The report carries the last stage and not last + 1, so the step back has to come before the
    // report.
    EXPECT_EQ(unlocks[0].params["mode_level"], last);
}
