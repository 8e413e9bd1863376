/*
 * Assigns the player to a weighted test group and reports it to analytics. At start a group
 * already in the stored settings is reused; otherwise one draw picks it and stores it at once.
 * Reporting comes second because it sends whatever group the first step left in memory.
 */
#include "game/services/ABTestManager.h"

#include <random>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/storage/StoredSettings.h"
#include "game/services/AnalyticsController.h"

namespace {

// Drops only a replaced draw; the stored group is not touched here.
MUSTER_REGISTER_RESET("ABTestManager.drawPercent", Game, [] { ABTestManager::drawPercent = nullptr; });

int32_t DrawPercent() {
    if (ABTestManager::drawPercent) return ABTestManager::drawPercent();
    static engine::RandomStream generator{"abtest.group"};
    return std::uniform_int_distribution<int32_t>(0, 99)(generator);
}

}  // namespace

void ABTestManager::Start() {
    InitTest();
}

void ABTestManager::InitTest() {
    InitLevelTest();
    SetVelkTestGroup();
}

void ABTestManager::InitLevelTest() {
    levelTestDatas = {CommonTestData("A", 50, 0), CommonTestData("B", 50, 1)};
    levelTestGroup = engine::StoredSettings::GetString(kLevelTestGroupKey, "");
    if (levelTestGroup.empty()) {
        int32_t r = DrawPercent();
        engine::Log::Info("【关卡测试】分组随机值:" + std::to_string(r));
        for (const CommonTestData& group : levelTestDatas) {
            // Each group takes a slice of 0 to 99 as wide as its percent. A draw of 73 fails
            // against A's 50, becomes 23, and falls in B.
            if (r < group.percent) {
                levelTestGroup = group.name;
                engine::StoredSettings::SetString(kLevelTestGroupKey, levelTestGroup);
                engine::Log::Info("【关卡测试】分配测试分组：" + group.name);
                break;
            }
            r -= group.percent;
        }
    }
    engine::Log::Info("【关卡测试】当前测试分组：" + levelTestGroup);
}

void ABTestManager::SetVelkTestGroup() {
    AnalyticsController::SetABTest1GroupProperty(levelTestGroup);
}

void ABTestManager::RegisterComponent() {
    engine::ComponentRegistry::Register<ABTestManager>();
}
