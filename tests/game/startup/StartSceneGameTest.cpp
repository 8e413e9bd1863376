/*
 * Runs the start scene of a real game through the harness and checks what it leaves behind: the
 * drawn group and the gift, the loaded tables and models, the progress text, the opening of the
 * main page, the start counters and the debug console. A test that needs a given player, draw or
 * run mode prepares the stored settings or static hooks before Start, because the scene uses them
 * while starting. Time then moves on by frames or seconds, and the results are read from settings,
 * log, recorded analytics and UI objects. Restart followed by Start plays another launch on the
 * same stored settings.
 */
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "../support/RealGameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Text.h"
#include "game/data/DataManager.h"
#include "game/data/GameConfig.h"
#include "game/data/StartScene.h"
#include "game/services/ABTestManager.h"
#include "sdk/console/DebugConsole.h"

class StartSceneGame : public RealGameFixture {
  protected:
    void TearDown() override {
        // The hooks are static and outlive the test. The one set by the main page test refers to a
        // local vector and to the fixture, so it must not stay callable.
        StartScene::openMainPage = nullptr;
        StartScene::drawABVersion = nullptr;
        RealGameFixture::TearDown();
    }
    StartScene* Page() const {
        engine::GameObject* canvas = harness->Find("Canvas");
        // Gives null while there is no canvas or it has no StartScene; the tests assert on the
        // page before using it.
        return canvas != nullptr ? canvas->GetComponent<StartScene>() : nullptr;
    }
    // A stored player before the start: a drawn group and a record.
    void StorePlayer(int group, const std::string& userData) {
        // A stored group stops the scene from drawing one, which also makes the choice of tables
        // predictable.
        engine::StoredSettings::SetInt(StartScene::kABVersionKey, group);
        engine::StoredSettings::SetString(DataManager::kUserDataKey, userData);
    }
};

TEST_F(StartSceneGame, FirstStartDrawsAGroupAndGivesTwoGold) {
    engine::LogCapture log;
    Start(5);
    const std::optional<std::string> drawn = harness->Setting(StartScene::kABVersionKey);
    ASSERT_TRUE(drawn);
    const int group = std::stoi(*drawn);
    // A draw gives one of twenty groups, 0 to 19; ABFlagFor turns the number into the letter the
    // game works with.
    EXPECT_GE(group, 0);
    EXPECT_LE(group, 19);
    EXPECT_TRUE(log.Contains("vok abflag:" + *drawn));
    DataManager& dm = DataManager::GetInstance();
    EXPECT_EQ(dm.abFlag, StartScene::ABFlagFor(group));
    EXPECT_DOUBLE_EQ(dm.ud.gold, 2.0);
    // The gift is saved, not only held.
    EXPECT_DOUBLE_EQ(UserData::GetUserData(engine::StoredSettings::GetString(DataManager::kUserDataKey)).gold,
                     2.0);

    // The next start keeps the group and gives nothing more.
    Restart();
    // If the gift were given at each start, the gold would be 4 here.
    Start(5);
    EXPECT_EQ(harness->Setting(StartScene::kABVersionKey), drawn);
    EXPECT_DOUBLE_EQ(DataManager::GetInstance().ud.gold, 2.0);
}

TEST_F(StartSceneGame, StoredSevenIsGroupBOnTheOneOhOneTablesWithoutAGift) {
    // Gold of 5 must stay 5: the two gold belong to the start that draws a group, and this player
    // already has one.
    StorePlayer(7, R"({"gold":5,"currentStage":1,"actorDict":{"3":101}})");
    engine::LogCapture log;
    Start(10);
    DataManager& dm = DataManager::GetInstance();
    EXPECT_EQ(dm.abFlag, "b");
    EXPECT_DOUBLE_EQ(dm.ud.gold, 5.0);
    EXPECT_FALSE(log.Contains("vok abflag:"));
    EXPECT_TRUE(log.Contains("Bin/StageData101.bytes"));
    EXPECT_TRUE(log.Contains("Bin/RoleData101.bytes"));
    EXPECT_FALSE(log.Contains("Bin/StageData103.bytes"));
}

TEST_F(StartSceneGame, PreloadsBoardThenEnemiesAndTheBarOnlyClimbs) {
    // Group "a" plays the 103 tables, whose stage 5 sends 102, 101, 101 and 203 (101 is on the board
    // already).
    StorePlayer(0, R"({"currentStage":5,"actorDict":{"1":101,"2":101,"3":201}})");
    engine::LogCapture log;
    Start(1);
    StartScene* page = Page();
    ASSERT_NE(page, nullptr);
    // Keeps a text only when it differs from the one before, so a bar that stands still for many
    // frames adds one entry.
    std::vector<std::string> shown;
    for (int i = 0; i < 60; ++i) {
        // Goes frame by frame because each model moves the bar once; larger steps would miss
        // percentages.
        harness->Frames(1);
        const std::string text = harness->Text("Canvas/loadingNode/loadingPercent").value_or("?");
        if (shown.empty() || shown.back() != text) shown.push_back(text);
    }
    // Each id is loaded once, in the order it is first met: the board's 101, 101, 201 give 101 and
    // 201, then the stage's 102, 101, 101, 203 add 102 and 203.
    EXPECT_EQ(page->preloadIds(), (std::vector<int32_t>{101, 201, 102, 203}));
    EXPECT_EQ(page->tabCount, 4);
    // Two steps for the tables and four for the models make 6, so the bar reads 2/6 = 33%, 3/6 =
    // 50%, 4/6 = 67%, 5/6 = 83% and 6/6 = 100%.
    EXPECT_EQ(page->currentLoad, 6);
    // After the tables: 2 of 6 steps, then one model a frame up to the full bar.
    const std::vector<std::string> tail = {"33%", "50%", "67%", "83%", "100%"};
    // Guards the iterator arithmetic below, which would step before the beginning of a shorter
    // list.
    ASSERT_GE(shown.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<long>(tail.size()), shown.end()), tail)
        << ::testing::PrintToString(shown);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "vok StartScene: no fighter"));
}

TEST_F(StartSceneGame, MainPageOpensOnceAndOnlyAfterThreeSeconds) {
    std::vector<float> openedAt;
    // Notes the page's own clock at each opening, so one list shows both when it opened and how
    // often.
    StartScene::openMainPage = [&] { openedAt.push_back(Page()->useTime); };
    Start(1);
    harness->Seconds(1.0);
    StartScene* page = Page();
    ASSERT_NE(page, nullptr);
    // With loading already complete, only the three-second minimum can still be holding the main
    // page back.
    ASSERT_GE(page->currentLoad, page->totalLoad + page->tabCount) << "loading should be done within 1 s";
    EXPECT_TRUE(openedAt.empty());
    EXPECT_TRUE(harness->Find("Canvas/loadingNode")->activeSelf());

    harness->Seconds(2.5);
    ASSERT_EQ(openedAt.size(), 1u);
    EXPECT_GE(openedAt.front(), 3.0f);
    // The opening falls on the first frame that reaches 3 s; two sixtieths of a second are allowed
    // for it, so 3.02 passes and 3.05 does not.
    EXPECT_LT(openedAt.front(), 3.0f + 2.0f / 60.0f);
    EXPECT_FALSE(harness->Find("Canvas/loadingNode")->activeSelf());

    // The page's clock is well past 3 s by now, so an opening that was not limited to once would
    // add more entries.
    harness->Seconds(2.0);
    EXPECT_EQ(openedAt.size(), 1u);
}

TEST_F(StartSceneGame, WithoutTheMainPageTheLoadingEndsWithAnError) {
    engine::LogCapture log;
    Start(1);
    // Cleared after Start, so that a hook installed during the start-up is gone as well when the
    // three seconds are over.
    StartScene::openMainPage = nullptr;
    harness->Seconds(3.5);
    // The online services of an offline start-up have their own error lines; nothing else may fail.
    std::vector<std::string> errors;
    // Leaves out the known offline messages, two by their beginning and one by its full text, so
    // any other error counts towards the single one expected.
    for (const auto& record : log.Records())
        if (record.level == engine::LogLevel::Error && record.text.rfind("请求配置失败", 0) != 0 &&
            record.text.rfind("配置获取失败", 0) != 0 && record.text != "请在菜单栏【SDK】中检查AfDevKey")
            errors.push_back(record.text);
    EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "vok StartScene: the main page is not installed"));
    EXPECT_FALSE(harness->Find("Canvas/loadingNode")->activeSelf());
}

TEST_F(StartSceneGame, CountsTheStartUnderItsKeys) {
    Start(2);
    EXPECT_EQ(harness->Setting("start_times1.0.4"), "1");
    EXPECT_EQ(harness->Setting("isfirst"), "0");
    // The day comes from the harness's clock, which the game runs on, and not from the machine's.
    const std::time_t now = static_cast<std::time_t>(harness->WallClockNow());
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, while DayKey takes the calendar year and
    // month, hence the two additions.
    const std::string dayKey = StartScene::DayKey(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    EXPECT_EQ(harness->Setting(dayKey), "0");
    Restart();
    Start(2);
    EXPECT_EQ(harness->Setting("start_times1.0.4"), "2");
}

TEST_F(StartSceneGame, ReportsTheGroupTwoSecondsAfterTheStart) {
    // Both draws are fixed so that the two tests report different groups: 14 gives "c" in the
    // version test, and 9, being below 50, gives "A" in the level test.
    StartScene::drawABVersion = [] { return 14; };
    ABTestManager::drawPercent = [] { return 9; };
    Start(1);
    auto groupsSent = [&] {
        std::vector<std::string> groups;
        for (const auto& p : analytics->properties)
            if (p.contains("_chnl_ab")) groups.push_back(p["_chnl_ab"].get<std::string>());
        return groups;
    };
    // The level test's group goes out when the scene starts, the version test's two seconds later.
    harness->Seconds(1.8);
    EXPECT_EQ(groupsSent(), std::vector<std::string>{"A"});
    // The two waits add up to 2.2 s, so the second group must go out between 1.8 s and 2.2 s.
    harness->Seconds(0.4);
    EXPECT_EQ(groupsSent(), (std::vector<std::string>{"A", "c"}));
    EXPECT_EQ(harness->Setting(StartScene::kABVersionKey), "14");
}

TEST_F(StartSceneGame, ReleaseRunAllowsAdsAndHasNoConsole) {
    // Set before Start, because the start-up decides from the run mode whether to create the
    // console.
    GameConfig::processRunMode = RunMode::Release;
    GameConfig::processRunModeSet = true;
    Start(2);
    EXPECT_TRUE(GameConfig::HaveAd());
    EXPECT_EQ(harness->Find("DebugConsole"), nullptr);
    EXPECT_NE(harness->Find("SDKManager"), nullptr);
}

TEST_F(StartSceneGame, DebugRunHasTheConsoleClosedUntilItsButton) {
    // This test sets no run mode itself and gets a debug run: no ads, but a console object that
    // exists and is closed.
    Start(2);
    EXPECT_FALSE(GameConfig::HaveAd());
    EXPECT_NE(harness->Find("SDKManager"), nullptr);
    engine::GameObject* root = harness->Find("DebugConsole");
    ASSERT_NE(root, nullptr);
    sdk::DebugConsole* console = root->GetComponent<sdk::DebugConsole>();
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->IsOpen());

    engine::Log::Info("a line for the console");
    // Taps the button as a player would; the frame after it gives the console time to open and
    // fill its texts.
    ASSERT_TRUE(harness->Tap("DebugConsole/toggleBtn")) << harness->LastFailure();
    harness->Frames(1);
    ASSERT_TRUE(console->IsOpen());
    const std::string logShown = harness->Text("DebugConsole/panel/logText").value_or("");
    EXPECT_NE(logShown.find("a line for the console"), std::string::npos) << logShown;
    const std::string settingsShown = harness->Text("DebugConsole/panel/settingsText").value_or("");
    EXPECT_NE(settingsShown.find("ABVERSION_NEW1 = "), std::string::npos) << settingsShown;

    // Refresh reads the settings as they are now.
    engine::StoredSettings::SetString("CONSOLE_CHECK", "seen");
    // The settings text is a snapshot, so a key stored while the panel is open is looked for only
    // after this tap.
    ASSERT_TRUE(harness->Tap("DebugConsole/panel/refreshBtn")) << harness->LastFailure();
    harness->Frames(1);
    EXPECT_NE(harness->Text("DebugConsole/panel/settingsText").value_or("").find("CONSOLE_CHECK = \"seen\""),
              std::string::npos);

    ASSERT_TRUE(harness->Tap("DebugConsole/panel/closeBtn")) << harness->LastFailure();
    harness->Frames(1);
    EXPECT_FALSE(console->IsOpen());
}
