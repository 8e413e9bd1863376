/*
 * Gathers the start-up registrations in one function, five calls in a row; another start-up
 * component type gets its own call here.
 */
#include "game/data/StartupComponents.h"

#include "game/data/GameConfig.h"
#include "game/data/StartScene.h"
#include "game/services/ABTestManager.h"
#include "game/services/SDKManager.h"
#include "sdk/console/DebugConsole.h"

void RegisterStartupComponents() {
    GameConfig::RegisterComponent();
    StartScene::RegisterComponent();
    SDKManager::RegisterComponent();
    ABTestManager::RegisterComponent();
    sdk::RegisterDebugConsoleComponents();
}
