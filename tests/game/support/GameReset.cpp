/*
 * Clears the game's process-wide state in one fixed sequence: pending work first, then the game's
 * managers and SDK layers, then the assets. RealGameFixture runs it before each boot and again
 * once the harness is gone. Booting afterwards sets the package file and analytics platform anew,
 * so a reset placed after those assignments would undo them. Stored settings, input and clocks are
 * left to GameHarness::ResetEngine, so a full restart needs both.
 */
#include "GameReset.h"
#include "game/framework/StorageNotices.h"

#include "engine/anim/Tween.h"
#include "engine/assets/Assets.h"
#include "engine/core/Dispatcher.h"
#include "engine/net/HttpClient.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/GoldLabelLayout.h"
#include "game/data/DataManager.h"
#include "game/data/GameConfig.h"
#include "game/framework/BackKey.h"
#include "game/framework/EventCenter.h"
#include "game/framework/EventManager.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/Timer.h"
#include "game/framework/UIManager.h"
#include "game/framework/Util.h"
#include "game/services/ABTestManager.h"
#include "game/services/AFManager.h"
#include "game/services/AdsController.h"
#include "game/services/NetworkController.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKDebugManager.h"
#include "game/services/SDKID.h"
#include "game/services/SDKManager.h"
#include "game/services/VelkController.h"
#include "host/HostActivity.h"
#include "host/HostEnvironment.h"
#include "sdk/analytics/AnalyticsSdk.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/crash/CrashReporter.h"

namespace game_test {

void ResetGameSingletons() {
    // First: no transfer may finish into the next test.
    engine::net::HttpClient::Shutdown();
    engine::Tweens::KillEverything();
    // Comes after the HTTP shutdown, so that callbacks queued up to that point are dropped too
    // instead of running in the next test's first frame.
    engine::MainThreadDispatcher::Get().Clear();
    UIManager::ResetForTests();
    BattleEngine::ResetForTests();
    GoldLabelLayout::ResetForTests();
    DataManager::ResetForTests();
    EventManager::ResetForTests();
    EventCenter::ResetForTests();
    Timer::ResetForTests();
    Util::ResetForTests();
    AdsController::ResetForTests();
    OnLineConfig::ResetForTests();
    SDKID::ResetForTests();
    // A static hook that is assigned directly, so it is emptied by hand; otherwise one test's
    // function would still be called in the next.
    SDKDebugManager::crashReporterInitialized = nullptr;
    NetworkController::ResetForTests();
    SDKManager::ResetForTests();
    AFManager::ResetInstanceForTests();
    ABTestManager::ResetInstanceForTests();
    // Static as well, and therefore not tied to the instance dropped just above.
    ABTestManager::drawPercent = nullptr;
    sdk::AttributionSdk::ResetForTests();
    sdk::CrashReporter::ResetForTests();
    VelkController::ResetForTests();
    sdk::AnalyticsSdk::Stop();
    GameConfig::ResetInstanceForTests();
    // The flag belongs to the process, not to the GameConfig instance, and needs its own line.
    GameConfig::processRunModeSet = false;
    host::HostEnvironment::ResetForTests();
    host::HostActivity::ResetForTests();
    BackKey::ResetForTests();
    engine::Assets::Shutdown();
    engine::Assets::UnmountPackage();
    ResourcesManager::ResetForTests();
    StorageNotices::ResetForTests();
}

}  // namespace game_test
