/*
 * Checks that one call to ResetGameSingletons() restores state it was never told about by name.
 * Two types defined here cover the two ways of holding a singleton, through SingleTon and through
 * a registered reset, and the second test does the same with the game's own classes. Each test
 * first moves values off their defaults, then resets, then reads them back.
 */
#include "GameReset.h"

#include "SceneWithoutPlane.h"

#include <gtest/gtest.h>

#include "engine/core/ResetRegistry.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/DataManager.h"
#include "game/framework/SingleTon.h"
#include "game/services/ABTestManager.h"
#include "game/services/AdsController.h"
#include "game/services/VelkController.h"

namespace {

// A plain class held the usual way; nothing in the test support names it.
struct FreshService {
    int calls = 0;
};

// A singleton written the way the game's managers are, new to this file.
class FreshManager {
  public:
    static FreshManager& GetInstance() {
        // The reset goes back through GetInstance() and sets the member on the living object, so
        // this instance survives a reset, while the one held by SingleTon is dropped.
        MUSTER_REGISTER_RESET("test.FreshManager", Game, [] { GetInstance().level = 1; });
        static FreshManager instance;
        return instance;
    }
    int level = 1;
};

}  // namespace

TEST(GameReset, SingletonsCreatedForTheFirstTimeInATestAreResetWithoutBeingNamed) {
    SingleTon<FreshService>::Instance().calls = 3;
    FreshManager::GetInstance().level = 12;
    game_test::ResetGameSingletons();
    // Must be asked before the next line, because Instance() creates the object again.
    EXPECT_FALSE(SingleTon<FreshService>::HasInstance()) << "the next read starts afresh";
    EXPECT_EQ(SingleTon<FreshService>::Instance().calls, 0);
    EXPECT_EQ(FreshManager::GetInstance().level, 1);
}

TEST(GameReset, TheGamesOwnStateAndTestHooksGoBackToTheirDefaults) {
    // Declared ahead of the first DataManager access, so that it captures the missing-plane
    // warning logged when the hub is created.
    game_test::SceneWithoutPlane noPlane;
    DataManager::GetInstance().gameStart = true;
    VelkController::targetDay = 3;
    AdsController::skipAd = false;
    ABTestManager::drawPercent = [] { return 7; };
    ShowInfoPage::drawSuperOfferKind = [] { return 1; };
    game_test::ResetGameSingletons();
    EXPECT_FALSE(DataManager::GetInstance().gameStart);
    EXPECT_EQ(VelkController::targetDay, 0);
    EXPECT_TRUE(AdsController::skipAd);
    // Tests whether a hook is still installed, not what it would return.
    EXPECT_FALSE(ABTestManager::drawPercent);
    EXPECT_FALSE(ShowInfoPage::drawSuperOfferKind);
}
