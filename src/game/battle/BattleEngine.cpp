#include "game/battle/BattleEngine.h"

#include "engine/core/Log.h"
#include "game/battle/Role.h"
#include "game/data/DataManager.h"

BattleEngine& BattleEngine::GetInstance() {
    if (!instance) instance.reset(new BattleEngine());
    return *instance;
}

void BattleEngine::ResetForTests() {
    instance.reset();
}

BattleEngine::BattleEngine() {
    actorNode = engine::GameObject::Find("actorNode");
}

void BattleEngine::InitBattle(int32_t stageId) {
    DataManager& dm = DataManager::GetInstance();
    sd = dm.GetStageByID(stageId);
    myselfTotalLife = 0.0;
    enemyTotalLife = 0.0;
    for (const auto& role : dm.mySelfActors)
        if (role) myselfTotalLife += role->FullLife();
    for (const auto& role : dm.enemyActors)
        if (role) enemyTotalLife += role->FullLife();
    myselfNowLife = myselfTotalLife;
    enemyNowLife = enemyTotalLife;
    engine::Log::Error("vok BattleEngine: the battle itself is not built yet");
}

void BattleEngine::Update(float) {}

double BattleEngine::GetMySelfPercent() const {
    return myselfTotalLife > 0.0 ? myselfNowLife / myselfTotalLife : 0.0;
}

double BattleEngine::GetEnemyPercent() const {
    return enemyTotalLife > 0.0 ? enemyNowLife / enemyTotalLife : 0.0;
}
