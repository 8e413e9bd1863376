#include "GameReset.h"

#include "engine/anim/Tween.h"
#include "engine/assets/Assets.h"
#include "engine/core/Dispatcher.h"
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
#include "game/services/AdsController.h"
#include "game/services/OnLineConfig.h"
#include "game/services/VelkController.h"
#include "host/HostActivity.h"
#include "host/HostEnvironment.h"

namespace game_test {

void ResetGameSingletons() {
    engine::Tweens::KillEverything();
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
    VelkController::ResetForTests();
    GameConfig::ResetInstanceForTests();
    GameConfig::processRunModeSet = false;
    host::HostEnvironment::ResetForTests();
    host::HostActivity::ResetForTests();
    BackKey::ResetForTests();
    engine::Assets::Shutdown();
    engine::Assets::UnmountPackage();
    ResourcesManager::ResetForTests();
}

}  // namespace game_test
