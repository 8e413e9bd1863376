/*
 * Checks the page that ends a battle: the gold it pays on opening, the multiplier wheel, the
 * thanks button and the interstitial intervals it adjusts. The fixture writes identical rows for
 * stages 5 and 6, and Open pushes the page with a result and runs one frame, after which the
 * reward is already in the user data. Tests set the saved stage and gold before opening, because
 * the page works from them at once. Those that loop over cases rebuild the whole fixture for each
 * case, so no gold, page or setting carries over.
 */
#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "../battle/BattleFixture.h"
#include "game/framework/EventManager.h"
#include "game/framework/GameCommon.h"
#include "game/framework/UIManager.h"
#include "game/pages/GameOverPage.h"
#include "game/services/OnLineConfig.h"

namespace {
// Lives at file scope because the listener is registered as a plain function, which can't capture
// a test's local. It keeps its value between tests, so a test has to zero it before counting.
int shownCount = 0;
void OnShown() {
    ++shownCount;
}
}  // namespace

class GameOverPageTest : public BattleFixture {
  protected:
    void SetUp() override {
        BattleFixture::SetUp();
        StageData stage;
        stage.ID = 5;
        stage.bonus = 200.0;
        stage.bonusBuff = 3;
        stage.hpCoefficient = 1.0;
        stage.skip = false;
        // The row is stored first and the local then reused, so stages 5 and 6 differ only in
        // their ID.
        DataManager::GetInstance().GetStageData()[5] = stage;
        stage.ID = 6;
        DataManager::GetInstance().GetStageData()[6] = stage;
        DataManager::GetInstance().showRewardAd = false;
    }
    // The page as the battle end opens it, after its first frame.
    GameOverPage* Open(bool win, float percent) {
        // The page data is positional: the win flag first, then the percent. std::any keeps the
        // exact type, so these go in as a bool and a float.
        UIManager::GetInstance().PushPage<GameOverPage>(PageData{std::any(win), std::any(percent)});
        harness->Frames(1);
        engine::GameObject* object = engine::GameObject::Find("Canvas/GameOverPage");
        return object != nullptr ? object->GetComponent<GameOverPage>() : nullptr;
    }
};

TEST_F(GameOverPageTest, TheRewardIsPaidAtOnceAndShownForBothLayouts) {
    struct Case {
        bool win;
        int32_t savedStage;
        float percent;
        double reward;
        const char* percentText;
    };
    // A win pays bonus × bonusBuff, 200 × 3 = 600, and a loss pays bonus × percent, 200 × 0.375 =
    // 75, without the buff. The win is saved as stage 6 but the loss as stage 5, since the page
    // must report stage 5 for both: after a win the saved stage is already one ahead. 37.5 percent
    // reads "37%", not "38%".
    for (Case c : {Case{true, 6, 1.0f, 600.0, nullptr}, Case{false, 5, 0.375f, 75.0, "37%"}}) {
        SCOPED_TRACE(c.win ? "win" : "loss");
        // The test framework has already run SetUp once before the body, so each pass first tears
        // that down. The fixture of the last pass is left for the framework's own TearDown.
        TearDown();
        SetUp();
        DataManager& dm = DataManager::GetInstance();
        dm.ud.currentStage = c.savedStage;
        dm.ud.gold = 1000.0;
        // A value other than zero shows two things: the page clears it, and it isn't added to the
        // payout, since the gold must end at 1000 plus the reward alone.
        BattleEngine::GetInstance().tempGold = 55.0;
        GameOverPage* page = Open(c.win, c.percent);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->currentStage, 5);
        EXPECT_DOUBLE_EQ(page->rewardGold, c.reward);
        EXPECT_DOUBLE_EQ(dm.ud.gold, 1000.0 + c.reward);
        EXPECT_EQ(BattleEngine::GetInstance().tempGold, 0.0);
        EXPECT_EQ(page->victoryNode->activeSelf(), c.win);
        EXPECT_EQ(page->failNode->activeSelf(), !c.win);
        const std::string shown = "+" + GameCommon::GetShowStr(c.reward);
        if (c.win) {
            EXPECT_EQ(page->victoryReward->text(), shown);
            EXPECT_EQ(page->scaleText->text(), "x3");
            EXPECT_TRUE(page->pastNode->activeSelf());
        } else {
            EXPECT_EQ(page->failedReward->text(), shown);
            EXPECT_EQ(page->percentText->text(), c.percentText);
            EXPECT_FLOAT_EQ(page->failProgress->fillAmount(), 0.375f);
        }
        // skip is off: the thanks button comes after two seconds.
        EXPECT_FALSE(page->thankBtn->gameObject()->activeSelf());
        harness->Seconds(2.1);
        EXPECT_TRUE(page->thankBtn->gameObject()->activeSelf());
    }
}

TEST_F(GameOverPageTest, TheWheelSectorsFollowThePointerAngle) {
    struct Case {
        float z;
        int32_t sector;
    };
    // Each sector spans 45 degrees centred on a multiple of 45, and its upper edge still belongs
    // to it: 22.5 is sector 0 and 22.6 is sector 7. Sector numbers fall as the angle grows, so 90
    // degrees, two steps up, is 8 - 2 = 6. Angles outside 0 to 360 wrap first: -45 is 315, sector
    // 1, and -450 is 270, sector 2.
    for (Case c :
         {Case{0.0f, 0}, Case{22.5f, 0}, Case{22.6f, 7}, Case{67.5f, 7}, Case{90.0f, 6}, Case{180.0f, 4},
          Case{292.5f, 2}, Case{337.5f, 1}, Case{337.6f, 0}, Case{-45.0f, 1}, Case{-360.0f - 90.0f, 2}}) {
        EXPECT_EQ(GameOverPage::SectorOf(c.z), c.sector) << c.z;
    }
    // The two faces differ only in sector 0, which multiplies by 5 on one and by 10 on the other.
    const int32_t five[] = {5, 4, 2, 3, 2, 4, 2, 3};
    const int32_t ten[] = {10, 4, 2, 3, 2, 4, 2, 3};
    for (int32_t s = 0; s < 8; ++s) {
        EXPECT_EQ(GameOverPage::ScaleOf(s, true), five[s]);
        EXPECT_EQ(GameOverPage::ScaleOf(s, false), ten[s]);
    }
}

TEST_F(GameOverPageTest, EverySecondLossUsesTheOrangeFaceWithTen) {
    struct Case {
        int32_t lost;
        bool five;
    };
    // The ten appears at 2 and 4 losses but not at 0, so a plain test for an even count would be
    // wrong.
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.lost);
        TearDown();
        SetUp();
        DataManager::GetInstance().ud.currentStage = 5;
        DataManager::GetInstance().ud.stageIndex = c.lost;
        GameOverPage* page = Open(false, 0.5f);
        EXPECT_EQ(page->isFive, c.five);
        EXPECT_EQ(page->blue->activeSelf(), c.five);
        EXPECT_EQ(page->orange->activeSelf(), !c.five);
    }
}

TEST_F(GameOverPageTest, SpinningInTheTopSectorAfterAWinPaysFiveTimesMore) {
    DataManager& dm = DataManager::GetInstance();
    dm.ud.currentStage = 6;
    dm.ud.gold = 0.0;
    GameOverPage* page = Open(true, 1.0f);
    ASSERT_DOUBLE_EQ(dm.ud.gold, 600.0);
    // The running tween would turn the pointer away again, so it has to stop before the angle is
    // set by hand.
    page->tween.Kill();
    // 10 degrees lies within 22.5 of the top, so it falls in sector 0, which is worth 5 on this
    // face. The frame that follows lets the page read the new angle and refresh its label.
    page->pointer->transform().SetLocalEulerAngles({0.0f, 0.0f, 10.0f});
    harness->Frames(1);
    EXPECT_EQ(page->scale, 5);
    EXPECT_EQ(page->adGold->text(), GameCommon::GetShowStr(3000.0));
    page->SpinBtnClicked();
    // The spin pays 600 × 5 = 3000 on top of the 600 paid on opening, not in place of it.
    EXPECT_DOUBLE_EQ(dm.ud.gold, 3600.0);
    EXPECT_EQ(dm.ud.useWheelTimes, 1);
    EXPECT_FALSE(page->spinBtn->interactable());
    auto sent = analytics->Named("activity_complete");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params["activity_name"], "轮盘奖励");
    // The event carries the saved stage, 6, while the page itself counts this win as stage 5.
    EXPECT_EQ(sent[0].params["mode_level"], 6);
    EXPECT_EQ(sent[0].params["activity_param1"], "5");
    EXPECT_EQ(sent[0].params["activity_param2"], "成功");
}

TEST_F(GameOverPageTest, TheWheelTurnsHalfATurnEverySecond) {
    DataManager::GetInstance().ud.currentStage = 6;
    GameOverPage* page = Open(true, 1.0f);
    ASSERT_NE(page, nullptr);
    struct Mark {
        double after;  // seconds since the page's first frame
        float z;       // the pointer turns toward smaller angles
    };
    double elapsed = 0.0;
    for (Mark m :
         {Mark{0.5, 270.0f}, Mark{1.0, 180.0f}, Mark{1.5, 90.0f}, Mark{2.0, 0.0f}, Mark{3.0, 180.0f}}) {
        // The marks are absolute times but the harness advances by a duration, so only the part
        // since the previous mark is run.
        harness->Seconds(m.after - elapsed);
        elapsed = m.after;
        const float z = page->pointer->transform().localEulerAngles().z;
        // The remainder brings the difference into -180 to 180, so 359 against 0 counts as 1
        // degree off rather than 359. At 180 degrees a second, the 4 degrees allowed below are
        // about 22 ms of turning.
        const float off = std::fabs(std::remainder(z - m.z, 360.0f));
        EXPECT_LT(off, 4.0f) << "after " << m.after << " s the pointer is at " << z;
    }
}

TEST_F(GameOverPageTest, AResultThatPaysNothingOffersNoWheelAndLetsThePlayerLeaveAtOnce) {
    struct Case {
        float percent;
        bool wheel;
    };
    // With percent 0 the loss pays 200 × 0 = 0. The second case pays 100 and shows that the wheel
    // and the delayed button are still there when something was earned.
    for (Case c : {Case{0.0f, false}, Case{0.5f, true}}) {
        SCOPED_TRACE(c.percent);
        TearDown();
        SetUp();
        DataManager::GetInstance().ud.currentStage = 5;  // its row has skip false
        GameOverPage* page = Open(false, c.percent);
        ASSERT_NE(page, nullptr);
        engine::GameObject* wheel = page->gameObject()->FindByPath("wheel");
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(page->spinBtn->gameObject()->activeSelf(), c.wheel);
        EXPECT_EQ(wheel->activeSelf(), c.wheel);
        EXPECT_EQ(page->thankBtn->gameObject()->activeSelf(), !c.wheel) << "at once only without a wheel";
        engine::GameObject* hint = page->gameObject()->FindByPath("noRewardHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->activeSelf(), !c.wheel);
        EXPECT_EQ(harness->Text("Canvas/GameOverPage//thankBtn/label"), c.wheel ? "NO, THANKS" : "CONTINUE");
        if (!c.wheel) {
            page->ThankBtnClicked();
            harness->Seconds(0.8);
            EXPECT_EQ(engine::GameObject::Find("Canvas/GameOverPage"), nullptr);
        }
    }
}

TEST_F(GameOverPageTest, NoLabelShowsAnAmountBeforeThePageHasWorkedItOut) {
    struct Case {
        bool win;
        float percent;
    };
    for (Case c : {Case{true, 1.0f}, Case{false, 0.375f}}) {
        SCOPED_TRACE(c.win);
        TearDown();
        SetUp();
        DataManager::GetInstance().ud.currentStage = c.win ? 6 : 5;
        // Pushed directly, because Open would run the first frame and the state before it would be
        // lost.
        UIManager::GetInstance().PushPage<GameOverPage>(PageData{std::any(c.win), std::any(c.percent)});
        // The frame the page is made in is drawn before the page starts.
        const char* parts[] = {"victoryNode", "failNode", "victoryIcon", "failedIcon", "pastNode"};
        std::vector<bool> shownBefore;
        for (const char* part : parts)
            shownBefore.push_back(
                harness->Find(std::string("Canvas/GameOverPage//") + part)->activeInHierarchy());
        const char* labels[] = {"victoryReward", "failedReward", "percentText", "adGold"};
        std::vector<std::string> before;
        for (const char* label : labels)
            before.push_back(harness->Text(std::string("Canvas/GameOverPage//") + label).value_or("<none>"));
        harness->Frames(1);
        for (size_t i = 0; i < before.size(); ++i) {
            const std::string after =
                harness->Text(std::string("Canvas/GameOverPage//") + labels[i]).value_or("<none>");
            // Before the first frame a label may be empty or already hold its final text. Any
            // other text would be a template amount flashing up for one frame.
            EXPECT_TRUE(before[i].empty() || before[i] == after)
                << labels[i] << " showed \"" << before[i] << "\" before \"" << after << "\"";
        }
        for (size_t i = 0; i < shownBefore.size(); ++i) {
            const bool after =
                harness->Find(std::string("Canvas/GameOverPage//") + parts[i])->activeInHierarchy();
            // Only one direction is an error: a part may appear in the first frame, but one that
            // was visible must not vanish.
            EXPECT_TRUE(!shownBefore[i] || after) << parts[i] << " showed before the page hid it";
        }
        // Both cases show the reward times five: 600 × 5 = 3000 for the win and 75 × 5 = 375 for
        // the loss.
        EXPECT_EQ(harness->Text("Canvas/GameOverPage//adGold"),
                  GameCommon::GetShowStr(c.win ? 3000.0 : 375.0));
    }
}

TEST_F(GameOverPageTest, ASecondThanksPressDoesNothing) {
    // A win with saved stage 2 is a win of stage 1, so it is row 1 that needs skip switched on.
    // That makes the thanks button available in the first frame, without the two-second wait.
    DataManager::GetInstance().ud.currentStage = 2;
    DataManager::GetInstance().GetStageData()[1].skip = true;
    shownCount = 0;
    EventManager::GetInstance().AddListener("ShowShowInfoPage", &OnShown);
    GameOverPage* page = Open(true, 1.0f);
    EXPECT_TRUE(page->moveAnimation->activeSelf()) << "the hint after the first win";
    ASSERT_TRUE(page->thankBtn->gameObject()->activeSelf());
    page->ThankBtnClicked();
    page->ThankBtnClicked();
    harness->Seconds(0.5);
    EXPECT_NE(engine::GameObject::Find("Canvas/GameOverPage"), nullptr) << "closes 0.7 s after the press";
    harness->Seconds(0.5);
    // The page has closed and the event was sent once, although the button was pressed twice.
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(engine::GameObject::Find("Canvas/GameOverPage"), nullptr);
}

TEST_F(GameOverPageTest, TestGroupsOverrideTheInterstitialIntervals) {
    struct Case {
        const char* group;
        int32_t stage;
        int32_t gap;  // 1: untouched
    };
    // Group c leaves stage 2 alone, then uses 75 at stages 3 and 7, 60 at 10 and 45 at 13. Group d
    // already has 45 at stage 2, and group a changes nothing even at stage 10.
    for (Case c : {Case{"c", 2, 1}, Case{"c", 3, 75}, Case{"c", 7, 75}, Case{"c", 10, 60}, Case{"c", 13, 45},
                   Case{"d", 2, 45}, Case{"a", 10, 1}}) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.stage));
        TearDown();
        SetUp();
        // The intervals are static, so they are set back to 1 for every case. Otherwise an
        // untouched case would still show the override of the one before.
        OnLineConfig::nature = {1, 1, 1};
        OnLineConfig::buyer = {1, 1, 1};
        StageData stage;
        stage.ID = c.stage;
        stage.bonus = 10.0;
        DataManager::GetInstance().GetStageData()[c.stage] = stage;
        DataManager::GetInstance().abFlag = c.group;
        DataManager::GetInstance().ud.currentStage = c.stage;
        // A loss keeps the page on the saved stage, so the stage in the case is the one that picks
        // the interval.
        Open(false, 0.5f);
        // Only the first two intervals are overridden; the third keeps its 1 in every case.
        EXPECT_EQ(OnLineConfig::nature, (std::array<int32_t, 3>{c.gap, c.gap, 1}));
        EXPECT_EQ(OnLineConfig::buyer, (std::array<int32_t, 3>{c.gap, c.gap, 1}));
    }
}
