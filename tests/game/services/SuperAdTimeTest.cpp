/*
 * Checks that GlobalData::GetSuperAdTime picks its value from one of OnLineConfig's two policies
 * by the stored "IsNatureUser" flag, and also leaves it in GlobalData::superAdTime. All of this is
 * global state, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/storage/StoredSettings.h"
#include "game/data/GlobalData.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKLocalData.h"

namespace {

struct SuperAdTimeTest : ::testing::Test {
    void SetUp() override {
        engine::StoredSettings::ResetForTests();
        OnLineConfig::ResetForTests();
        GlobalData::superAdTime = 60.0f;
    }
    void TearDown() override {
        engine::StoredSettings::ResetForTests();
        OnLineConfig::ResetForTests();
        GlobalData::superAdTime = 60.0f;
    }
};

}  // namespace

TEST_F(SuperAdTimeTest, StartsAtSixtyAndThenFollowsThePolicyOfTheInstall) {
    EXPECT_FLOAT_EQ(GlobalData::superAdTime, 60.0f);
    // The last number of each policy is the one that comes back: 45 with the flag set, 20 without
    // it.
    OnLineConfig::nature = {30, 30, 45};
    OnLineConfig::buyer = {90, 45, 20};

    SDKLocalData::SetIsNatureUser(true);
    EXPECT_FLOAT_EQ(GlobalData::GetSuperAdTime(), 45.0f);
    EXPECT_FLOAT_EQ(GlobalData::superAdTime, 45.0f);

    SDKLocalData::SetIsNatureUser(false);
    EXPECT_FLOAT_EQ(GlobalData::GetSuperAdTime(), 20.0f);
    EXPECT_FLOAT_EQ(GlobalData::superAdTime, 20.0f);
}

TEST_F(SuperAdTimeTest, OnlyAStoredOneMeansOrganic) {
    for (int stored : {0, 2, -1}) {
        engine::StoredSettings::SetInt("IsNatureUser", stored);
        EXPECT_FALSE(SDKLocalData::IsNatureUser()) << stored;
    }
    // The stored type counts too: the text "1" is not the integer 1.
    engine::StoredSettings::SetString("IsNatureUser", "1");
    EXPECT_FALSE(SDKLocalData::IsNatureUser());
    engine::StoredSettings::SetInt("IsNatureUser", 1);
    EXPECT_TRUE(SDKLocalData::IsNatureUser());
}
