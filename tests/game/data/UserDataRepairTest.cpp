// Records no game could have written are brought back into range on load, never rewarded: what each
// repair does, and the hub keeping the original text and logging each repair.
#include "game/data/UserDataRepair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "../../engine/assets/TestPackage.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/framework/ResourcesManager.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::StoredSettings;

namespace {

// Counts log records, not occurrences: a record that holds the fragment twice still adds one, so
// the result can be compared with an expected number of repairs.
int CountLines(const LogCapture& log, const std::string& fragment) {
    int n = 0;
    for (const auto& record : log.Records()) n += record.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

// Joins the whole captured log with one record per line, for the failure message of an assertion
// whose count alone would not tell which line was missing or extra.
std::string AllLines(const LogCapture& log) {
    std::string text;
    for (const auto& record : log.Records()) text += record.text + "\n";
    return text;
}

}  // namespace

TEST(UserDataRepair, EachValueOutOfRangeIsBroughtBackAndNamed) {
    // The last stage is 40 and just three fighters are known. The cases use 101, 102 and 201 where
    // only the cell is wrong, so that the unknown fighter check cannot add a second line.
    const UserDataLimits tables{40, [](int32_t id) { return id == 101 || id == 102 || id == 201; }};
    struct Case {
        const char* name;
        // Breaks exactly one value of a good record. A case that broke two would fail the check
        // for a single repair line below.
        std::function<void(UserData&)> damage;
        std::function<bool(const UserData&)> repaired;
        const char* line;  // a fragment of the one repair line
    };
    // Ranges are probed from both ends where there are two: cells -1 and 16 lie just outside the
    // board, stage 41 comes down to 40 and stage 0 goes up to 1. Purchase counters restart at 1,
    // while the lost attempts and wheel counts may be 0. The largest int32 in nearIndex is cut to
    // 1 << 29, which is 536870912.
    const Case cases[] = {
        {"cell 0", [](UserData& u) { u.actorDict[0] = 101; },
         [](const UserData& u) { return !u.actorDict.contains(0); },
         "fighter 101 on cell 0 is off the board"},
        {"cell 16", [](UserData& u) { u.actorDict[16] = 102; },
         [](const UserData& u) { return !u.actorDict.contains(16); }, "on cell 16 is off the board"},
        {"cell -1", [](UserData& u) { u.actorDict[-1] = 201; },
         [](const UserData& u) { return !u.actorDict.contains(-1); }, "on cell -1 is off the board"},
        {"unknown fighter", [](UserData& u) { u.actorDict[7] = 999; },
         [](const UserData& u) { return !u.actorDict.contains(7); },
         "fighter 999, which the fighter table does not know"},
        {"stage past the table", [](UserData& u) { u.currentStage = 41; },
         [](const UserData& u) { return u.currentStage == 40; }, "currentStage was 41, now 40"},
        {"stage 0", [](UserData& u) { u.currentStage = 0; },
         [](const UserData& u) { return u.currentStage == 1; }, "currentStage was 0, now 1"},
        {"negative gold", [](UserData& u) { u.gold = -50; }, [](const UserData& u) { return u.gold == 0; },
         "gold was"},
        {"infinite gold", [](UserData& u) { u.gold = std::numeric_limits<double>::infinity(); },
         [](const UserData& u) { return u.gold == 0; }, "gold was"},
        // A counter of 0 would already make the price 0 - buyRate.
        {"negative purchase counter", [](UserData& u) { u.stageNearIndex = -3; },
         [](const UserData& u) { return u.stageNearIndex == 1; }, "stageNearIndex was -3, now 1"},
        {"zero price counter", [](UserData& u) { u.farIndex = 0; },
         [](const UserData& u) { return u.farIndex == 1; }, "farIndex was 0, now 1"},
        {"counter that would overflow the price",
         [](UserData& u) { u.nearIndex = std::numeric_limits<int32_t>::max(); },
         [](const UserData& u) { return u.nearIndex == (1 << 29); }, "nearIndex was 2147483647"},
        {"negative lost attempts", [](UserData& u) { u.stageIndex = -1; },
         [](const UserData& u) { return u.stageIndex == 0; }, "stageIndex was -1, now 0"},
        {"negative wheel count", [](UserData& u) { u.useWheelTimes = -9; },
         [](const UserData& u) { return u.useWheelTimes == 0; }, "useWheelTimes was -9, now 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh record with 101 on cell 3 and adds 102 on cell 13. No case
        // damages these two cells, so both must survive every repair.
        UserData ud = UserData::NewPlayer();
        ud.actorDict[13] = 102;
        c.damage(ud);
        // The record is repaired in place; the returned lines are the only account of what was
        // changed.
        const std::vector<std::string> lines = RepairUserData(ud, tables);
        // Must stop the test rather than just report, because lines[0] is read next and an empty
        // result has no such element.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        EXPECT_TRUE(c.repaired(ud));
        EXPECT_EQ(ud.actorDict.at(13), 102);  // the sound parts stay as they were
        EXPECT_EQ(ud.actorDict.at(3), 101);
    }
}

// Two halves: a record at the edge of the allowed values must pass unchanged, and default limits
// must switch off the checks that need a table.
TEST(UserDataRepair, ASoundRecordIsLeftAsItIsAndWithoutTablesOnlyTheRangesAreChecked) {
    UserData sound = UserData::NewPlayer();
    // Equal to the last stage given below, so this fails if the upper bound is ever treated as
    // exclusive.
    sound.currentStage = 40;
    sound.gold = 1e12;
    sound.stageIndex = 3;
    const std::string before = sound.GetJsonString();
    EXPECT_TRUE(RepairUserData(sound, {40, [](int32_t) { return true; }}).empty());
    // Comparing the JSON text covers all the saved members at once, including those this test
    // never sets.
    EXPECT_EQ(sound.GetJsonString(), before);

    UserData early = UserData::NewPlayer();
    early.currentStage = 500;
    early.actorDict[4] = 999;
    early.actorDict[20] = 101;
    // Default limits name no last stage and no fighters. Stage 500 and fighter 999 therefore stay,
    // while cell 20 is still reported because the board's size does not come from a table.
    const auto lines = RepairUserData(early, UserDataLimits{});
    EXPECT_EQ(lines.size(), 1u);  // only the cell off the board
    EXPECT_EQ(early.currentStage, 500);
    EXPECT_EQ(early.actorDict.at(4), 999);
}

namespace {

// Runs the load through the real DataManager, with settings in a temporary folder and the tables
// from the build's package. A failed assertion in SetUp skips the test body, but TearDown still
// resets.
struct UserDataRepairOnLoad : ::testing::Test {
    void SetUp() override {
        Reset();
        ASSERT_TRUE(StoredSettings::Open(dataFolder.path / "settings.db"));
        ASSERT_TRUE(engine::Assets::MountPackage(std::filesystem::path(MUSTER_BUILD_DIR) / "indata"));
        ResourcesManager::testAssetBundle = true;
    }
    void TearDown() override { Reset(); }
    // These classes keep static state that outlives a test, so it is cleared both before and
    // after: before, in case another test left something behind, and after, so that nothing leaks
    // onward.
    static void Reset() {
        DataManager::ResetForTests();
        ResourcesManager::ResetForTests();
        engine::Runtime::ResetForTests();
        StoredSettings::ResetForTests();
    }
    // As a member it is destroyed only after TearDown, so the settings have been reset by the time
    // the folder object goes.
    testing_assets::TempFolder dataFolder;
};

}  // namespace

// Seven things are wrong in this record: gold, currentStage, stageNearIndex, the cells 0, 16 and
// -1, and fighter 777 on cell 4. Only 101 on cell 5 is good, which gives the seven log lines and
// the single board entry expected below.
TEST_F(UserDataRepairOnLoad, TheHubRepairsTheRecordKeepsTheOriginalAndLogsEachRepair) {
    const std::string stored = R"({"gold":-100,"currentStage":99999,"stageNearIndex":-5,)"
                               R"("actorDict":{"0":101,"16":101,"-1":201,"4":777,"5":101}})";
    StoredSettings::SetString("USER_DATA", stored);
    // Has to exist before LoadingJson runs, since the repairs are logged during the load.
    LogCapture log;
    DataManager& dm = DataManager::GetInstance();
    dm.abFlag = "a";
    dm.LoadingJson();

    // The map is ordered by stage, so its last key is the highest stage. Taking it from the loaded
    // table keeps the test valid when stages are added.
    const int32_t lastStage = dm.GetStageData().rbegin()->first;
    EXPECT_EQ(dm.ud.currentStage, lastStage);
    EXPECT_EQ(dm.ud.gold, 0.0);
    EXPECT_EQ(dm.ud.stageNearIndex, 1);
    EXPECT_EQ(dm.ud.actorDict, (std::map<int32_t, int32_t>{{5, 101}}));
    EXPECT_EQ(CountLines(log, "vok USER_DATA repaired: "), 7) << AllLines(log);
    // The kept copy is the text as it was stored, not a record parsed and written again.
    EXPECT_EQ(StoredSettings::GetString("USER_DATA_DAMAGED"), stored);
    // One load with seven repairs makes one copy, not one for each repair.
    EXPECT_FALSE(StoredSettings::HasKey("USER_DATA_DAMAGED_2"));
    // The repaired record is what is stored now, and a melee fighter costs something.
    EXPECT_EQ(UserData::GetUserData(StoredSettings::GetString("USER_DATA")).GetJsonString(),
              dm.ud.GetJsonString());
    // The repaired record must already be saved; otherwise the next start would find the damaged
    // text and repair it again.
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
    EXPECT_GT(dm.GetBuyRoleNeed(dm.ud.currentStage, 1), 0.0);
}

// The stored text has just three members and writes gold as 50, whereas GetJsonString writes all
// the members and a gold of 50.0. The equality check on USER_DATA therefore also proves that
// loading a good record does not rewrite it.
TEST_F(UserDataRepairOnLoad, ASoundRecordLeavesNoDamagedCopyAndNoRepairLine) {
    const std::string stored = R"({"gold":50,"currentStage":4,"actorDict":{"3":101,"13":201}})";
    StoredSettings::SetString("USER_DATA", stored);
    // Puts the record on disk first, so the load begins with no pending change.
    ASSERT_TRUE(StoredSettings::Save());
    LogCapture log;
    DataManager& dm = DataManager::GetInstance();
    dm.abFlag = "b";
    dm.LoadingJson();
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << AllLines(log);
    EXPECT_FALSE(StoredSettings::HasKey("USER_DATA_DAMAGED"));
    EXPECT_EQ(StoredSettings::GetString("USER_DATA"), stored);
    EXPECT_EQ(dm.ud.currentStage, 4);
}
