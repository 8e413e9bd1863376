/*
 * Calls the fixture's Start, then checks the stage count, the starting stage and that role 101 is
 * loaded.
 */
#include "../support/RealGameFixture.h"
#include "game/data/DataManager.h"

class RealGameStart : public RealGameFixture {};

TEST_F(RealGameStart, OpensThePackageAndLoadsTheTablesOfANewPlayer) {
    Start(10);
    DataManager& dm = DataManager::GetInstance();
    EXPECT_GE(dm.GetStageData().size(), 30u);
    EXPECT_EQ(dm.ud.currentStage, 1);
    ASSERT_NE(dm.GetRoleByID(101), nullptr);
}
