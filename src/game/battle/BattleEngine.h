// BattleEngine: runs one automatic battle between the player's fighters and the current stage's enemies:
// prepares both sides, advances fighters and projectiles once per frame, answers target queries, keeps
// the life totals and settles the result. Holds references only; the fighters belong to the board.
#pragma once

#include <cstddef>
#include <cstdint>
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

    // Events and page the battle end raises, and their delays in seconds.
    static constexpr const char* kHideShowInfoPageEvent = "HideShowInfoPage";
    static constexpr float kHideShowInfoPageDelay = 0.5f;
    static constexpr float kGameOverPageDelay = 2.0f;
    static constexpr int kReservedTweens = 512;
    // Gold labels in the air at once, over every fighter (each lives under two seconds).
    static constexpr std::size_t kReservedLabels = 64;
    // Blows and falls overlapping at the height of a fight (the SDL back end mixes 32 at once).
    static constexpr std::size_t kReservedEffects = 32;
    static constexpr const char* kWinSound = "Audio/win.wav";
    static constexpr const char* kLoseSound = "Audio/lose.wav";

    const StageData* sd = nullptr;
    double myselfTotalLife = 0.0;
    double enemyTotalLife = 0.0;
    double myselfNowLife = 0.0;
    double enemyNowLife = 0.0;
    double tempGold = 0.0;
    engine::Ref<engine::GameObject> actorNode;
    std::vector<engine::Ref<Bullet>> bulletList;
    float startTime = 0.0f;
    // The battle just settled won the last stage of the table: the record stays on that stage (a stage
    // without a row would strand the player) and the result page must not take one off it.
    bool lastStageWon = false;

    // Every fighter of both sides at full life in the attack state; the totals from them.
    void InitBattle(int32_t stageId);
    // One battle frame; settles the battle when a side's life sum is 0.
    void Update(float deltaTime);

    // A side's share of its starting life; 0 for a side that started without life.
    double GetMySelfPercent() const;
    double GetEnemyPercent() const;

    // Nearest living fighter of the other side (ground-plane distance of the local positions).
    Role* GetNearestAliveOppositeRole(const Role& role) const;
    // Nearest living friend other than `role` (beat positions).
    Role* GetNearestAliveFriendRole(const Role& role) const;
    // Nearest living friend standing strictly ahead of `role` by local z (beat positions).
    Role* GetNearestAliveAheadFriendRole(const Role& role) const;
    bool IsHaveOppositeRole(const Role& role) const;
    // Destroys every projectile in flight, without hits.
    void CleanAllBullet();

  private:
    BattleEngine();
    void SettleBattle();
    // The sounds the fighters of this battle make, loaded into the effect cache before it starts.
    void WarmSounds();
    static inline std::unique_ptr<BattleEngine> instance;
    std::vector<engine::Ref<Bullet>> stepBullets;  // reused each frame: the projectiles this step advances
};
