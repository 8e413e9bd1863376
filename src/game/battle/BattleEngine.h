// BattleEngine: runs one automatic battle between the player's fighters and the current stage's enemies:
// prepares both sides, advances fighters and projectiles once per frame, answers target queries, keeps
// the life totals and settles the result. Holds references only; the fighters belong to the board.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/data/StageData.h"

class Role;
class Bullet;

class BattleEngine {
  public:
    static BattleEngine& GetInstance();
    // Drops the instance (test harness only).
    static void ResetForTests();

    const StageData* sd = nullptr;
    double myselfTotalLife = 0.0;
    double enemyTotalLife = 0.0;
    double myselfNowLife = 0.0;
    double enemyNowLife = 0.0;
    double tempGold = 0.0;
    engine::Ref<engine::GameObject> actorNode;
    std::vector<engine::Ref<Bullet>> bulletList;
    float startTime = 0.0f;

    void InitBattle(int32_t stageId);
    void Update(float deltaTime);

    double GetMySelfPercent() const;
    double GetEnemyPercent() const;

  private:
    BattleEngine();
    static inline std::unique_ptr<BattleEngine> instance;
};
