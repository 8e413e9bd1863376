/*
 * Checks the GameCommon helpers: number shortening, board positions, wall-clock seconds, facing
 * and distance between fighters, and the swap of the scenery for the current stage. The pure
 * functions are driven by tables of inputs and expected results. The facing and scenery tests
 * build real objects, so their fixtures reset the shared runtime before and after each test. The
 * scenery tests also mount a temporary package and write a stage row, because InitScene takes the
 * stage from DataManager and the scene from the mounted assets.
 */
#include "../support/SceneWithoutPlane.h"
#include "game/framework/GameCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../engine/assets/TestPackage.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/battle/Role.h"
#include "game/data/DataManager.h"
#include "game/framework/ResourcesManager.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;

namespace {

// The value is a double for all three formatters, so whole numbers and fractions can share one
// table.
struct TextCase {
    double value;
    const char* expected;
};

}  // namespace

TEST(GameCommonShowStr, ShortensEveryBandWithTiesToEven) {
    // The band is chosen before rounding. 9999.5 is still below 10000, so it rounds to "10000"
    // without a K, and 9999999 is still in the K band and gives 9999.999, shown as "10000K".
    // Halves go to the even neighbour: 15500 is 15.5 and becomes 16K, while 16500 is 16.5 and also
    // becomes 16K. -0.4 must lose its minus sign.
    const std::vector<TextCase> cases = {
        {0, "0"},         {2.5, "2"},          {3.5, "4"},          {-0.4, "0"},         {9999.4, "9999"},
        {1234.5, "1234"}, {9999.5, "10000"},   {10000, "10K"},      {12345, "12K"},      {15500, "16K"},
        {16500, "16K"},   {9999999, "10000K"}, {1e7, "10M"},        {123456789, "123M"}, {1e10, "10B"},
        {1e13, "10T"},    {1e16, "10AA"},      {1e19, "10BB"},      {2.5e22, "25CC"},    {1e25, "10DD"},
        {1e28, "10EE"},   {1e31, "10FF"},      {1e34, "10GG"},      {1e37, "10HH"},      {1e40, "10II"},
        {1e43, "10JJ"},   {1e46, "10KK"},      {9.99e48, "9990KK"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameCommon::GetShowStr(c.value), c.expected) << "value " << c.value;
}

TEST(GameCommonShowStr, TenToTheFortyNinthAndAboveKeepTheExponentFormUnrounded) {
    // The KK band ends at 1e49. From there the digits are kept as they are, so 1.23456789e60 is
    // not cut down to a whole number.
    const std::vector<TextCase> cases = {
        {1e49, "1E+49"},
        {1.5e50, "1.5E+50"},
        {1.23456789e60, "1.23456789E+60"},
        {1e300, "1E+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameCommon::GetShowStr(c.value), c.expected) << "value " << c.value;
}

TEST(GameCommonShowStr, NotANumberIsLoggedAndShownAsSuch) {
    LogCapture log;
    EXPECT_EQ(GameCommon::GetShowStr(std::nan("")), "NaN");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "GetShowStr"));
}

TEST(GameCommonGetStr, KeepsSmallValuesAsTheyAreAndOnlyEverUsesK) {
    // The K starts at 1000 here, not at 10000, and no larger unit follows, so 1e9 becomes
    // 1000000K. Smaller values keep their fraction, and so does the sign: -1e20 lies below the
    // limit and is printed in exponent form instead of being shortened.
    const std::vector<TextCase> cases = {
        {12.5, "12.5"},  {0.1, "0.1"},       {999, "999"},      {999.75, "999.75"}, {0, "0"},
        {1000, "1K"},    {2500, "2K"},       {3500, "4K"},      {1234567, "1235K"}, {1e9, "1000000K"},
        {1e-7, "1E-07"}, {0.0001, "0.0001"}, {-1e20, "-1E+20"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameCommon::getStr(c.value), c.expected) << "value " << c.value;
}

TEST(GameCommonDefaultText, IsPositionalUpToFourteenDigitsOfExponent) {
    const std::vector<TextCase> cases = {
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {-42.25, "-42.25"},
        {100000, "100000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameCommon::DefaultText(c.value), c.expected) << "value " << c.value;
}

TEST(GameCommonPosByIndex, PlacesTheCornersOfBothHalvesMirrored) {
    struct Case {
        bool isEnemy;
        int index;
        float x, y;
    };
    // Cells count from 1, five to a row. Cell 8 is the middle of the second row, so x is 0 and y
    // is -8 for the player and would be 8 for the enemy. Only y changes sign between the halves; x
    // is the same for both.
    const std::vector<Case> cases = {
        {false, 1, -6, -12}, {false, 5, 6, -12}, {false, 8, 0, -8}, {false, 11, -6, -4},
        {false, 15, 6, -4},  {true, 1, -6, 12},  {true, 3, 0, 12},  {true, 5, 6, 12},
        {true, 13, 0, 4},    {true, 15, 6, 4},   {true, 10, 6, 8},
    };
    for (const auto& c : cases) {
        const engine::Vector2 p = GameCommon::GetPosByIndex(c.isEnemy, c.index);
        EXPECT_FLOAT_EQ(p.x, c.x) << (c.isEnemy ? "enemy " : "player ") << c.index;
        EXPECT_FLOAT_EQ(p.y, c.y) << (c.isEnemy ? "enemy " : "player ") << c.index;
    }
}

TEST(GameCommonPosByIndex, ACellOutsideTheBoardIsLoggedAndGivesTheOrigin) {
    // 0 and 16 lie just outside the valid range of 1 to 15 on either side.
    for (int index : {0, 16, -5}) {
        LogCapture log;
        const engine::Vector2 p = GameCommon::GetPosByIndex(false, index);
        EXPECT_EQ(p, engine::Vector2(0, 0)) << index;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "GetPosByIndex")) << index;
    }
}

TEST(GameCommonTimeGap, IsTheWallClockInWholeSeconds) {
    struct Case {
        double utc;
        int64_t expected;
    };
    engine::ManualClock clock;
    engine::WallClock::SetSource(clock.Source());
    // The fraction is dropped, not rounded: 1700000000.9 gives 1700000000. The last value is
    // larger than a signed 32-bit integer can hold, so it fails if the result is narrowed on the
    // way.
    for (const Case& c :
         std::vector<Case>{{0.0, 0}, {1.5, 1}, {1700000000.9, 1700000000}, {4102444800.0, 4102444800}}) {
        clock.Set(c.utc);
        EXPECT_EQ(GameCommon::GetTimeGap(), c.expected) << c.utc;
    }
    // The source is global while the clock is local, so it has to be detached before the clock
    // goes out of scope.
    engine::WallClock::SetSource(nullptr);
}

namespace {

class FacingTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Runtime::ResetForTests(); }
    void TearDown() override { engine::Runtime::ResetForTests(); }

    static Role* Fighter(const char* name, Vector3 position) {
        GameObject* object = GameObject::Create(name);
        object->transform().SetLocalPosition(position);
        return object->AddComponent<Role>();
    }
    // The child's name matters: a child called beatPos marks the point that GetRoleAngle measures
    // from or to, given relative to the role.
    static void AddBeatPos(Role* role, Vector3 offset) {
        GameObject::Create("beatPos", role->gameObject())->transform().SetLocalPosition(offset);
    }
};

}  // namespace

TEST_F(FacingTest, RoleAngleIsTheSignedYawFromPlusZ) {
    struct Case {
        Vector3 enemy;
        float degrees;
    };
    // The angle follows x against z: an enemy at (5, 0, 5) is at 45 degrees, one at (-5, 0, -5) at
    // -135. Height has no effect, as (0, 9, 5) shows. An offset of zero, or one as tiny as 1e-20,
    // gives no usable direction and yields 0 instead of 90.
    const std::vector<Case> cases = {
        {{0, 0, 5}, 0},      {{5, 0, 0}, 90}, {{-5, 0, 0}, -90}, {{0, 0, -5}, 180},   {{5, 0, 5}, 45},
        {{-5, 0, -5}, -135}, {{0, 9, 5}, 0},  {{0, 0, 0}, 0},    {{1e-20f, 0, 0}, 0},
    };
    Role* self = Fighter("self", {0, 0, 0});
    for (const auto& c : cases) {
        Role* enemy = Fighter("enemy", c.enemy);
        EXPECT_NEAR(GameCommon::GetRoleAngle(*self, *enemy), c.degrees, 1e-3f)
            << c.enemy.x << "," << c.enemy.y << "," << c.enemy.z;
    }
}

TEST_F(FacingTest, RoleAngleAimsFromOneAttackPointToTheOther) {
    // Without the beatPos offsets the enemy would stand off to the side (about 21.8 degrees).
    Role* self = Fighter("self", {0, 0, 0});
    AddBeatPos(self, {2, 1, 0});
    Role* enemy = Fighter("enemy", {0, 0, 5});
    AddBeatPos(enemy, {2, 1.5f, 0});
    EXPECT_NEAR(GameCommon::GetRoleAngle(*self, *enemy), 0.0f, 1e-4f);

    // This enemy has no beatPos, so its own position (2, 0, 5) is the target. Seen from self's
    // point at (2, 1, 0) the x difference is 0, and so is the angle.
    Role* plain = Fighter("plain", {2, 0, 5});
    EXPECT_NEAR(GameCommon::GetRoleAngle(*self, *plain), 0.0f, 1e-4f);
}

TEST_F(FacingTest, AdjustDirectionSetsAPureYawAndClearsPitchAndRoll) {
    Role* self = Fighter("self", {1, 0, 1});
    self->gameObject()->transform().SetLocalEulerAngles({10, 20, 30});
    Role* enemy = Fighter("enemy", {-4, 0, 1});
    GameCommon::AdjustDirection(*self, *enemy);
    const Vector3 euler = self->gameObject()->transform().localEulerAngles();
    EXPECT_FLOAT_EQ(euler.x, 0);
    EXPECT_NEAR(euler.y, -90, 1e-3f);
    EXPECT_FLOAT_EQ(euler.z, 0);

    // With both roles on one spot the yaw is set to 0; the -90 from the previous call must not
    // remain.
    Role* sameSpot = Fighter("same", {1, 0, 1});
    GameCommon::AdjustDirection(*self, *sameSpot);
    EXPECT_EQ(self->gameObject()->transform().localEulerAngles(), Vector3(0, 0, 0));
}

TEST_F(FacingTest, DistanceIgnoresHeight) {
    Role* a = Fighter("a", {1, 0, 1});
    Role* b = Fighter("b", {4, 7, 5});
    // The offsets are 3 in x and 4 in z, which gives 5. The height difference of 6 would change
    // the result if it were counted.
    EXPECT_FLOAT_EQ(GameCommon::GetDistance(*a, *b), 5.0f);
    EXPECT_FLOAT_EQ(GameCommon::GetDistance(*b, *a), 5.0f);
}

namespace {

class InitSceneTest : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

  protected:
    void SetUp() override {
        Reset();
        const auto zip = folder.Zip("indata", {{"Assets/AssetsPackage/Scenes/Desert.json",
                                                R"({"name": "Desert", "children": [{"name": "dune"}]})"}});
        ASSERT_TRUE(engine::Assets::MountPackage(zip));
        ResourcesManager::testAssetBundle = true;  // keeps the load lines out of the assertions
        sceneNode = GameObject::Create("SceneNode");
        // These two children stand for the previous stage. They would show up in ChildNames if
        // InitScene failed to clear the node.
        GameObject::Create("oldScenery", sceneNode);
        GameObject::Create("oldLight", sceneNode);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        DataManager::ResetForTests();
        ResourcesManager::ResetForTests();
        engine::Runtime::ResetForTests();
        engine::StoredSettings::ResetForTests();
    }
    // Both halves are needed: the row under its id, and currentStage pointing at that id.
    // InitScene reports an error when the row is absent.
    static void UseStage(int32_t id, const std::string& scene) {
        StageData row;
        row.ID = id;
        row.scene = scene;
        DataManager::GetInstance().GetStageData()[id] = row;
        DataManager::GetInstance().ud.currentStage = id;
    }
    std::vector<std::string> ChildNames() const {
        std::vector<std::string> names;
        for (GameObject* child : sceneNode->Children()) names.push_back(child->name());
        return names;
    }

    testing_assets::TempFolder folder;
    GameObject* sceneNode = nullptr;
};

}  // namespace

TEST_F(InitSceneTest, ReplacesTheSceneryWithTheCurrentStagesOne) {
    UseStage(4, "Scenes/Desert.json");
    GameCommon::InitScene();
    // The children are examined after one tick, so the old ones only have to be gone by the end of
    // the frame, not at the moment InitScene returns.
    engine::Runtime::Tick(0.016f);
    ASSERT_EQ(ChildNames(), (std::vector<std::string>{"Desert(Clone)"}));
    EXPECT_NE(sceneNode->FindByPath("Desert(Clone)/dune"), nullptr);
}

TEST_F(InitSceneTest, AMissingSceneryIsLoggedAndLeavesTheNodeEmpty) {
    UseStage(2, "Scenes/Nowhere.json");
    LogCapture log;
    GameCommon::InitScene();
    engine::Runtime::Tick(0.016f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "vok InitScene: can't load scene Scenes/Nowhere.json"));
    // The old scenery is removed even though its replacement could not be loaded.
    EXPECT_TRUE(ChildNames().empty());
}

TEST_F(InitSceneTest, WithoutAStageRowOrASceneNodeNothingIsCreated) {
    DataManager::GetInstance().ud.currentStage = 99;
    {
        // The capture has its own scope, so the messages of this half cannot satisfy the check on
        // the second one.
        LogCapture log;
        GameCommon::InitScene();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "no stage row 99"));
    }
    // From here sceneNode points to a destroyed object, so ChildNames must not be called; the last
    // check searches the scene by name instead. The stage is valid this time, which leaves the
    // absent node as the only cause of the error.
    engine::Object::DestroyImmediate(sceneNode);
    UseStage(4, "Scenes/Desert.json");
    LogCapture log;
    GameCommon::InitScene();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no SceneNode"));
    EXPECT_EQ(GameObject::Find("Desert(Clone)"), nullptr);
}
