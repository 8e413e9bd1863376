/*
 * Checks the start page's rules by calling StartScene directly, with no game booted and no frame
 * run. The letter, preload list, keys and percent text come from static functions and are compared
 * with fixed results. The progress bar keeps state in a page object, so there the order of the
 * checks matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/data/StartScene.h"

TEST(StartSceneRules, GroupLetterFollowsTheDrawnNumber) {
    // Five numbers in a row share a letter, so the table sits on the block edges: 4 is still a, 5
    // is already b.
    const std::pair<int, const char*> cases[] = {{0, "a"},  {4, "a"},  {5, "b"},  {7, "b"}, {9, "b"},
                                                 {10, "c"}, {14, "c"}, {15, "d"}, {19, "d"}};
    for (const auto& [group, letter] : cases) EXPECT_EQ(StartScene::ABFlagFor(group), letter) << group;
}

TEST(StartSceneRules, PreloadListTakesTheBoardThenTheEnemiesEachIdOnce) {
    struct Case {
        std::map<int32_t, int32_t> board;
        std::string enemies;
        std::vector<int32_t> expected;
    };
    // First row traced: cells 1 and 2 both give 101, cell 3 adds 201, enemy 101 is already listed
    // and 102 goes last.
    const Case cases[] = {
        {{{1, 101}, {2, 101}, {3, 201}}, "101,102", {101, 201, 102}},
        {{{3, 101}}, "101", {101}},
        {{}, "", {}},
        {{}, "103,102,102,202", {103, 102, 202}},
        {{{14, 202}, {2, 101}}, "202", {101, 202}},  // the board in cell order
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartScene::PreloadList(c.board, c.enemies), c.expected) << c.enemies;
}

TEST(StartSceneRules, EnemyIdThatIsNotANumberIsSkippedWithAnError) {
    engine::LogCapture log;
    // The empty part between the two commas yields no id either.
    EXPECT_EQ(StartScene::PreloadList({}, "101,x2,,102"), (std::vector<int32_t>{101, 102}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"x2\" is not a number"));
}

TEST(StartSceneRules, KeysAndPercentTextHaveTheirExactForms) {
    // Month and day are joined without zero padding.
    EXPECT_EQ(StartScene::DayKey(2025, 3, 3), "202533");
    EXPECT_EQ(StartScene::DayKey(2025, 12, 31), "20251231");
    EXPECT_EQ(StartScene::DayKey(2024, 10, 5), "2024105");
    EXPECT_EQ(StartScene::StartTimesKey("1.0.4"), "start_times1.0.4");
    // Rounded to the nearest whole percent: 2/7 is 28.57, shown as 29.
    const std::pair<float, const char*> percents[] = {
        {0.0f, "0%"}, {0.4f, "40%"}, {2.0f / 7.0f, "29%"}, {0.666f, "67%"}, {1.0f, "100%"}};
    for (const auto& [share, text] : percents) EXPECT_EQ(StartScene::PercentText(share), text) << share;
}

TEST(StartSceneRules, BarNeverMovesBackAndStopsAtOne) {
    // One page for all checks, because ShownProgress remembers the largest share so far. The share
    // is currentLoad / (2 + tabCount): 2 / 5 gives 0.4, and 14 / 10 is cut to 1.
    StartScene page;
    EXPECT_FLOAT_EQ(page.ShownProgress(), 0.0f);  // 0 of 2 + 1 steps
    page.currentLoad = 2;
    page.tabCount = 3;  // the example: two fixed steps done, three models to go
    EXPECT_FLOAT_EQ(page.ShownProgress(), 0.4f);
    EXPECT_EQ(StartScene::PercentText(page.ShownProgress()), "40%");
    page.tabCount = 8;  // more steps: the share falls to 0.2, the bar stays
    EXPECT_FLOAT_EQ(page.ShownProgress(), 0.4f);
    page.currentLoad = 14;  // more steps done than needed
    EXPECT_FLOAT_EQ(page.ShownProgress(), 1.0f);
}
