/*
 * Checks how DataManager reads and saves the player's record, prices fighters, reads enemy
 * formations and keeps settings, fighters, models and tables. The first GetInstance call creates
 * the manager and reads the stored record, so a test puts the record or the plane in place before
 * it. Resetting only the manager while the store stays open acts as a restart of the game.
 * Failures are judged by the value returned together with the error logged.
 */
#include "../support/SceneWithoutPlane.h"
#include "game/data/DataManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../../engine/assets/TestPackage.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "game/battle/Role.h"
#include "game/data/ExcelManager.h"
#include "game/data/SettingType.h"
#include "game/framework/ResourcesManager.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::StoredSettings;

namespace {

// Gives each test an empty settings store in its own folder and no manager yet. Reset runs on both
// sides of a test, so singletons left by another test cannot leak in. TearDown comes before the
// members are destroyed, so the store is reset while dataFolder still exists.
struct DataManagerTest : ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

    void SetUp() override {
        Reset();
        ASSERT_TRUE(StoredSettings::Open(dataFolder.path / "settings.db"));
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        DataManager::ResetForTests();
        ResourcesManager::ResetForTests();
        engine::Runtime::ResetForTests();
        StoredSettings::ResetForTests();
    }
    testing_assets::TempFolder dataFolder;

    // A stage row with just the two numbers the price tests need; the other fields keep their
    // defaults.
    static StageData Stage(int32_t id, double buyCoefficient, double buyRate) {
        StageData s;
        s.ID = id;
        s.buyCoefficient = buyCoefficient;
        s.buyRate = buyRate;
        return s;
    }
};

}  // namespace

TEST_F(DataManagerTest, AFirstStartIsANewPlayerAndWritesNothing) {
    DataManager& dm = DataManager::GetInstance();
    EXPECT_EQ(dm.ud.currentStage, 1);
    EXPECT_EQ(dm.ud.gold, 0.0);
    EXPECT_EQ(dm.ud.actorDict, (std::map<int32_t, int32_t>{{3, 101}}));
    EXPECT_FLOAT_EQ(dm.superAdTimeCold, 60.0f);
    // Reading a missing record must not store the defaults; the key appears only with
    // SaveUserData, which also writes to disk at once.
    EXPECT_FALSE(StoredSettings::HasKey("USER_DATA"));

    dm.ud.gold = 12.5;
    dm.SaveUserData();
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
    EXPECT_EQ(UserData::GetUserData(StoredSettings::GetString("USER_DATA")).gold, 12.5);
}

TEST_F(DataManagerTest, ReadsTheStoredRecord) {
    // Stored before the first GetInstance, which is when the record is read. The record has no
    // stageIndex, so that field has to come out as 0.
    StoredSettings::SetString("USER_DATA", R"({"gold":40,"currentStage":6,"actorDict":{"13":102,"2":201}})");
    DataManager& dm = DataManager::GetInstance();
    EXPECT_EQ(dm.ud.gold, 40.0);
    EXPECT_EQ(dm.ud.currentStage, 6);
    EXPECT_EQ(dm.ud.stageIndex, 0);
    EXPECT_EQ(dm.ud.actorDict, (std::map<int32_t, int32_t>{{2, 201}, {13, 102}}));
}

TEST_F(DataManagerTest, ADamagedRecordIsKeptAsideAndTheGameStartsFresh) {
    // The JSON breaks off after a key, so nothing of it is used: even the readable gold of 9000
    // gives way to a new player's record.
    const std::string damaged = R"({"gold":9000,"currentStage":)";
    StoredSettings::SetString("USER_DATA", damaged);
    LogCapture log;
    DataManager& dm = DataManager::GetInstance();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "USER_DATA could not be read"));
    EXPECT_EQ(dm.ud.currentStage, 1);
    EXPECT_EQ(dm.ud.actorDict, (std::map<int32_t, int32_t>{{3, 101}}));
    EXPECT_EQ(StoredSettings::GetString("USER_DATA_DAMAGED"), damaged);
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges()) << "the damaged copy must be on disk at once";

    // A later, different damage never overwrites the first copy.
    DataManager::ResetForTests();
    StoredSettings::SetString("USER_DATA", "not json");
    DataManager::GetInstance();
    EXPECT_EQ(StoredSettings::GetString("USER_DATA_DAMAGED"), damaged);
    EXPECT_EQ(StoredSettings::GetString("USER_DATA_DAMAGED_2"), "not json");
}

// The counters start at 1, so a value of 3 means two purchases. In stage 1 these lift the price
// from 20 to 30, which is buyRate, 5, for each. The ranged price stays at 20, since melee
// purchases have their own counter.
TEST_F(DataManagerTest, PricesFollowThePurchaseCounters) {
    DataManager& dm = DataManager::GetInstance();
    dm.GetStageData()[1] = Stage(1, 10, 5);
    dm.GetStageData()[2] = Stage(2, 10, 5);
    EXPECT_EQ(dm.GetBuyRoleNeed(1, 1), 20.0);
    dm.ud.stageNearIndex = 3;  // two melee fighters bought in this stage
    EXPECT_EQ(dm.GetBuyRoleNeed(1, 1), 30.0);
    EXPECT_EQ(dm.GetBuyRoleNeed(1, 2), 20.0);
    EXPECT_EQ(dm.GetBuyRoleNeed(1, 7), 20.0) << "any type but 1 is ranged";
    // After the win the two purchases move into the all-stages counter.
    dm.ud.nearIndex = 3;
    dm.ud.stageNearIndex = 1;
    // Both stage rows hold the same numbers, so the rise to 60 comes from the all-stages counter
    // and the stage number, not from the row.
    EXPECT_EQ(dm.GetBuyRoleNeed(2, 1), 60.0);
}

TEST_F(DataManagerTest, APriceWithoutAStageRowCannotBePaid) {
    DataManager& dm = DataManager::GetInstance();
    LogCapture log;
    const double price = dm.GetBuyRoleNeed(99, 1);
    // No amount of gold reaches infinity, so a missing row blocks the purchase, where a price of 0
    // would give the fighter away.
    EXPECT_TRUE(std::isinf(price) && price > 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no stage row 99"));
}

// Ids and cells are paired by position, so "101,201" with "13,3" puts 101 on 13 and 201 on 3. One
// bad entry drops the whole formation: "101,x" yields nothing although its first pair is good. In
// "101,,201" the gap counts as an entry, so the lengths agree at three and the error is about the
// number.
TEST_F(DataManagerTest, EnemyFormationsComeFromTheStageRow) {
    struct Case {
        const char* roleIds;
        const char* cellIndex;
        std::map<int32_t, int32_t> expected;
        const char* error;  // fragment of the logged error, or nullptr
    };
    const Case cases[] = {
        {"101,201", "13,3", {{13, 101}, {3, 201}}, nullptr},
        {"101,201", "13", {}, "7StageData 表错误，roleIds或者cellIndex长度不一致"},
        {"", "13", {}, "7 StageData 表错误，roleIds或者cellIndex"},
        {"101", "", {}, "7 StageData 表错误，roleIds或者cellIndex"},
        {"101,x", "13,3", {}, "is not a number"},
        {"101,201", "13,13", {}, "cell 13 is used twice"},
        {"101,,201", "1,2,3", {}, "is not a number"},
    };
    DataManager& dm = DataManager::GetInstance();
    for (const Case& c : cases) {
        StageData sd;
        sd.ID = 7;
        sd.roleIds = c.roleIds;
        sd.cellIndex = c.cellIndex;
        // A new capture for each case, so an error logged by an earlier one cannot satisfy or
        // spoil this check.
        LogCapture log;
        EXPECT_EQ(dm.GetEnemyInfo(sd), c.expected) << c.roleIds << " / " << c.cellIndex;
        if (c.error) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << c.roleIds << " / " << c.cellIndex;
        } else {
            EXPECT_EQ(log.Count(LogLevel::Error), 0);
        }
    }
}

TEST_F(DataManagerTest, SettingSwitchesDefaultToOnAndIgnoreUnknownTypes) {
    EXPECT_EQ(DataManager::GetSettingByType(static_cast<int32_t>(SettingType::Sound)), 1);
    EXPECT_EQ(DataManager::GetSettingByType(5), 0);

    DataManager::SetSettingByType(static_cast<int32_t>(SettingType::Effect), 0);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(StoredSettings::GetInt("SETTING_EFFECT", -1), 0);
    EXPECT_EQ(DataManager::GetSettingByType(static_cast<int32_t>(SettingType::Effect)), 0);
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());

    // Counting the stored keys shows that an unknown type adds none, whatever name it might have
    // been given.
    const auto before = StoredSettings::List().size();
    DataManager::SetSettingByType(5, 0);
    EXPECT_EQ(StoredSettings::List().size(), before);
}

TEST_F(DataManagerTest, FighterLookupsByCell) {
    engine::SceneManager::CreateScene("Board");
    DataManager& dm = DataManager::GetInstance();
    RoleData melee;
    melee.ID = 102;
    // Puts a fighter on a cell and adds it to the player's list without checking whether the cell
    // is taken, which lets two share cell 13.
    auto place = [&](const char* name, int32_t cell) {
        Role* role = engine::GameObject::Create(name)->AddComponent<Role>();
        role->roleData = &melee;
        role->brickIndex = cell;
        dm.mySelfActors.emplace_back(role);
        return role;
    };
    Role* first = place("a", 13);
    Role* second = place("b", 13);
    place("c", 2);

    EXPECT_EQ(dm.GetMySelfHeroIdByIndex(4), 0);
    // With two fighters on one cell, the lookup returns the one that joined the list first. An
    // empty cell gives id 0.
    EXPECT_EQ(dm.GetMySelfRoleByIndex(13), first);
    EXPECT_EQ(dm.GetMySelfHeroIdByIndex(2), 102);

    dm.DeleteMyActor(13);
    EXPECT_EQ(dm.GetMySelfRoleByIndex(13), second) << "only the first fighter on the cell leaves the list";
    EXPECT_NE(first->gameObject(), nullptr) << "its object is not destroyed";
    EXPECT_EQ(dm.mySelfActors.size(), 2u);
}

TEST_F(DataManagerTest, ThePlaneWaitsOffTheBoard) {
    engine::SceneManager::CreateScene("StartScene");
    // Must exist before the first GetInstance, which looks for it, hides it and moves it to x =
    // -16 while keeping its height and depth.
    engine::GameObject* plane = engine::GameObject::Create("airplane");
    plane->transform().SetLocalPosition({5.0f, 7.0f, 2.0f});
    DataManager& dm = DataManager::GetInstance();
    EXPECT_EQ(dm.airplane.Get(), plane);
    EXPECT_FALSE(plane->activeSelf());
    EXPECT_EQ(plane->transform().localPosition(), glm::vec3(-16.0f, 7.0f, 2.0f));
}

TEST_F(DataManagerTest, ModelCacheLoadsOnceAndRetriesMissingModels) {
    testing_assets::TempFolder folder;
    auto zip =
        folder.Zip("models.zip", {{"Assets/AssetsPackage/Models/Role101.json", R"({"name":"Role101"})"}});
    ASSERT_TRUE(engine::Assets::MountPackage(zip));
    DataManager& dm = DataManager::GetInstance();

    // Starts before the first preload, because the loads are counted from the log.
    LogCapture log;
    dm.PreloadModel("Models/Role101.json");
    dm.PreloadModel("Models/Role101.json");
    ASSERT_TRUE(dm.IsHaveModel("Models/Role101.json"));
    EXPECT_EQ(dm.GetActor("Models/Role101.json")->root().name(), "Role101");
    // Counts the log lines that name exactly this path, which shows real loads where the returned
    // template could not.
    auto loads = [&](const std::string& path) {
        int n = 0;
        for (auto& r : log.Records())
            n += r.text == "Android GetResources:Assets/AssetsPackage/" + path ? 1 : 0;
        return n;
    };
    EXPECT_EQ(loads("Models/Role101.json"), 1) << "a cached model is not loaded again";

    // A missing model is cached as empty, which every operation treats as absent.
    EXPECT_EQ(dm.GetActor("Models/Role999.json"), nullptr);
    EXPECT_EQ(dm.GetActor("Models/Role999.json"), nullptr);
    EXPECT_FALSE(dm.IsHaveModel("Models/Role999.json"));
    // Two GetActor calls make two loads, so a miss is tried again each time. IsHaveModel came
    // between them and this check and added none, so asking does not load.
    EXPECT_EQ(loads("Models/Role999.json"), 2);

    // AddModel does not replace a template already held.
    auto other = engine::Prefab::FromJson(R"({"name":"Other"})", "test");
    dm.AddModel("Models/Role101.json", other);
    EXPECT_EQ(dm.GetActor("Models/Role101.json")->root().name(), "Role101");
    // The empty entry left by the failed loads counts as free, so this template is taken, unlike
    // the one offered for Role101.
    dm.AddModel("Models/Role999.json", other);
    EXPECT_EQ(dm.GetActor("Models/Role999.json"), other);
}

TEST_F(DataManagerTest, TheGroupChoosesTheTablePair) {
    const std::filesystem::path package = std::filesystem::path(MUSTER_BUILD_DIR) / "indata";
    ASSERT_TRUE(engine::Assets::MountPackage(package));
    ResourcesManager::testAssetBundle = true;

    // Loads the tables as a player of the given group would. The group is set before LoadingJson,
    // which chooses the files by it. The rows are returned as a copy, so they outlast the reset at
    // the next call.
    auto stagesOf = [](const char* group) {
        DataManager::ResetForTests();
        DataManager& dm = DataManager::GetInstance();
        dm.abFlag = group;
        dm.LoadingJson();
        EXPECT_GE(dm.GetStageData().size(), 30u) << group;
        EXPECT_GE(dm.GetRoleData().size(), 20u) << group;
        EXPECT_NE(dm.GetLanguageRow(dm.GetRoleByID(101)->roleName), nullptr) << group;
        return dm.GetStageData();
    };
    // Reads a table file straight from the package, giving a value to compare with that does not
    // pass through DataManager's choice.
    auto fileStages = [&](const char* file) {
        TableMap<StageData> rows;
        auto bytes = engine::Assets::ReadPackage(std::string("Assets/AssetsPackage/Bin/") + file);
        ExcelManager::ReadDataBin<StageData>(*bytes, rows, file);
        return rows;
    };
    const auto b = stagesOf("b");
    const auto a = stagesOf("a");
    // Only group b reads the 101 table; a and the other groups tried below read 103.
    EXPECT_EQ(b.at(3).buyRate, fileStages("StageData101.bytes").at(3).buyRate);
    EXPECT_EQ(a.at(3).buyRate, fileStages("StageData103.bytes").at(3).buyRate);
    for (const char* group : {"c", "d", ""})
        EXPECT_EQ(stagesOf(group).at(3).buyRate, a.at(3).buyRate) << group;
}

TEST_F(DataManagerTest, AMissingTableIsLoggedAndTheOthersStillLoad) {
    testing_assets::TempFolder folder;
    // Only the text table exists in this package.
    LogCapture unmounted;
    // Read before anything is mounted, so it must come back with no bytes and a warning that gives
    // the reason.
    auto bytes = engine::Assets::ReadPackage("Assets/AssetsPackage/Bin/Language.bytes");
    ASSERT_FALSE(bytes) << "no package is mounted yet";
    EXPECT_TRUE(unmounted.Contains(LogLevel::Warning, "(no package is mounted)"));
    const std::filesystem::path real =
        std::filesystem::path(MUSTER_BUILD_DIR) / "package-stage/Assets/AssetsPackage/Bin/Language.bytes";
    std::ifstream in(real, std::ios::binary);
    std::string language((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(language.empty());
    // Holds the real text table from the build and nothing else, so every other table is missing.
    auto zip = folder.Zip("partial.zip", {{"Assets/AssetsPackage/Bin/Language.bytes", language}});
    ASSERT_TRUE(engine::Assets::MountPackage(zip));

    LogCapture log;
    DataManager& dm = DataManager::GetInstance();
    dm.LoadingJson();
    EXPECT_GT(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(dm.GetStageData().empty());
    // The text row is found although other tables failed, so one failure must not end the loading.
    EXPECT_NE(dm.GetLanguageRow(1101), nullptr);
}
