/*
 * Runs one automatic battle over the two fighter lists that DataManager holds. InitBattle must
 * come first: it readies both sides, sums their starting life and makes room for shots, tweens,
 * labels and sounds. Each Update then steps fighters, spacing and projectiles in that order and
 * rebuilds the current life sums on the way. When a sum reaches zero, control passes to
 * SettleBattle, which writes the outcome into the user record, reports it and schedules the result
 * page. The target queries read the same lists live, so a death is seen by the next query within
 * the same frame.
 */
#include "game/battle/BattleEngine.h"

#include <any>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/storage/StoredSettings.h"
#include "game/battle/BattleSpacing.h"
#include "game/battle/Bullet.h"
#include "game/battle/GoldLabelLayout.h"
#include "game/battle/Role.h"
#include "game/data/DataManager.h"
#include "game/data/SettingType.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/EventManager.h"
#include "game/framework/UIManager.h"
#include "game/pages/GameOverPage.h"
#include "game/services/AnalyticsController.h"

namespace {

using RoleList = std::vector<engine::Ref<Role>>;

bool Alive(const Role* role) {
    return role != nullptr && role->life > 0.0;
}

// Height is left out, so only x and z decide who is nearer. The root is not needed for comparing:
// offsets of 3 and 4 give 25, and the order stays the same.
float GroundDistanceSquared(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return dx * dx + dz * dz;
}

const RoleList& OwnSide(const Role& role) {
    DataManager& dm = DataManager::GetInstance();
    return role.isEnemy ? dm.enemyActors : dm.mySelfActors;
}

// Sides are relative to the asker: for an enemy the other side is the player's list. The reference
// is to the live list, not a copy.
const RoleList& OtherSide(const Role& role) {
    DataManager& dm = DataManager::GetInstance();
    return role.isEnemy ? dm.mySelfActors : dm.enemyActors;
}

// Strictly smaller measures only, so the earliest in the list wins a tie.
template <class Accept, class Measure>
Role* Nearest(const RoleList& list, Accept accept, Measure measure) {
    Role* best = nullptr;
    float bestMeasure = 0.0f;
    for (const auto& ref : list) {
        Role* candidate = ref.Get();
        if (!Alive(candidate) || !accept(*candidate)) continue;
        const float m = measure(*candidate);
        // The null test lets the first accepted candidate in, since no squared distance is below
        // the initial 0. With measures 9, 4, 4 the second entry is returned; with nobody accepted
        // the result is null.
        if (best == nullptr || m < bestMeasure) {
            best = candidate;
            bestMeasure = m;
        }
    }
    return best;
}

}  // namespace

BattleEngine& BattleEngine::GetInstance() {
    MUSTER_REGISTER_RESET("BattleEngine", Game, &BattleEngine::ResetForTests);
    // Built on first use and again after ResetForTests, so a reference kept across a reset
    // dangles.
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
    // The totals are built up with += below, so they must start from zero or a second battle would
    // add to the first.
    myselfTotalLife = 0.0;
    enemyTotalLife = 0.0;
    sd = dm.GetStageByID(stageId);
    if (sd == nullptr)
        engine::Log::Error("vok BattleEngine.InitBattle: no stage row " + std::to_string(stageId));
    // The constructor may have run before the scene held this object, so an empty reference is
    // looked up again for each battle.
    if (!actorNode) actorNode = engine::GameObject::Find("actorNode");
    // Every hit starts a flash and a gold label's tweens: room for all of them before the first.
    engine::Tween::Reserve(kReservedTweens);
    GoldLabelLayout::Reserve(kReservedLabels);
    for (const auto& role : dm.mySelfActors) {
        if (!role) continue;
        role->InitBattle();
        // Read after the fighter's own InitBattle, so the total counts its restored life and not
        // what the last fight left.
        myselfTotalLife += role->life;
    }
    for (const auto& role : dm.enemyActors) {
        if (!role) continue;
        role->InitBattle();
        enemyTotalLife += role->life;
    }
    bulletList.clear();
    // Room for the shots in flight: as many as every shooter keeps ready, so the first volleys grow no list.
    std::size_t shots = 0;
    // Fighters of type 1 add no room; three fighters of other types reserve three times
    // kWarmBullets.
    for (const auto* side : {&dm.mySelfActors, &dm.enemyActors})
        for (const auto& role : *side)
            if (role && role->roleData != nullptr && role->roleData->type != 1) shots += Role::kWarmBullets;
    bulletList.reserve(shots);
    stepBullets.reserve(shots);
    tempGold = 0.0;
    lastStageWon = false;
    WarmSounds();
}

void BattleEngine::WarmSounds() {
    AlwaysAdHere* service = AlwaysAdHere::GetInstance();
    // With effects off nothing is played, so nothing is loaded either.
    if (service == nullptr || DataManager::GetSettingByType(static_cast<int32_t>(SettingType::Effect)) == 0)
        return;
    service->ReserveEffects(kReservedEffects);
    // Each fighter's blow and fall, loaded now rather than at its first use in the fight (a load there
    // reads and decodes a file in the middle of a frame).
    DataManager& dm = DataManager::GetInstance();
    for (const auto* side : {&dm.mySelfActors, &dm.enemyActors}) {
        for (const auto& ref : *side) {
            const Role* role = ref.Get();
            if (role == nullptr || role->roleData == nullptr) continue;
            for (const std::string* sound : {&role->roleData->attackSound, &role->roleData->dieSound})
                if (!sound->empty()) service->LoadAudio(*sound);
        }
    }
}

void BattleEngine::Update(float deltaTime) {
    DataManager& dm = DataManager::GetInstance();
    myselfNowLife = 0.0;
    enemyNowLife = 0.0;
    // A fighter's life counts right after its own update: one killed later this frame still counts.
    for (const auto& role : dm.mySelfActors) {
        if (!role) continue;
        role->update(deltaTime);
        myselfNowLife += role->life;
    }
    for (const auto& role : dm.enemyActors) {
        if (!role) continue;
        role->update(deltaTime);
        enemyNowLife += role->life;
    }
    // Walkers step round each other's bodies; the states above have already chosen every target.
    BattleSpacing::Separate(dm.mySelfActors, dm.enemyActors, deltaTime);
    // Landing projectiles leave the list mid-step; the ones present at the start each move once.
    stepBullets.assign(bulletList.begin(), bulletList.end());
    for (const auto& bullet : stepBullets) {
        // An earlier projectile's step can destroy a later one in this copy, so each is checked
        // just before it moves.
        if (bullet && !bullet->IsDestroyPending()) bullet->update(deltaTime);
    }
    stepBullets.clear();
    // The comparison is with exactly 0, so a dead fighter's life has to rest at 0 and not below
    // it. A side with no fighters also sums to 0 and ends the battle on the first frame.
    if (enemyNowLife != 0.0 && myselfNowLife != 0.0) return;
    SettleBattle();
}

// Update has no guard of its own against a finished battle: called again with a sum still at 0, it
// would settle a second time, so the caller has to stop stepping.
void BattleEngine::SettleBattle() {
    DataManager& dm = DataManager::GetInstance();
    dm.gameStart = false;
    // Only the enemy sum is asked, so when both sides fall in the same frame the player wins.
    const bool isWin = enemyNowLife == 0.0;
    float deamgePercent = 1.0f;
    UserData& ud = dm.ud;
    // Copied before the win branch resets and advances the record, because the analytics event
    // further down reports the values the stage was played with.
    const int32_t stageNearIndex = ud.stageNearIndex;
    const int32_t stageIndex = ud.stageIndex;
    const int32_t stageFarIndex = ud.stageFarIndex;
    AlwaysAdHere* service = AlwaysAdHere::GetInstance();
    const int32_t playedStage = ud.currentStage;
    if (isWin) {
        lastStageWon = dm.GetStageByID(playedStage + 1) == nullptr;
        if (!lastStageWon) ud.currentStage += 1;
        // The stage counters start at 1, so one less is carried over: a stageNearIndex of 4 adds
        // 3, and an untouched 1 adds nothing.
        ud.nearIndex += stageNearIndex - 1;
        ud.farIndex += stageFarIndex - 1;
        ud.stageNearIndex = 1;
        ud.stageFarIndex = 1;
        ud.stageIndex = 0;
        dm.SaveUserData();
        if (service != nullptr) service->PlayEffect(kWinSound);
        if (dm.ps) dm.ps->Play();
    } else {
        // With 200 life at the start and 50 left, left is 0.25 and the page is given 0.75. A win
        // keeps the initial 1.
        const double left = enemyTotalLife > 0.0 ? enemyNowLife / enemyTotalLife : 1.0;
        deamgePercent = 1.0f - static_cast<float>(left);
        // Counts the losses on this stage; a win sets it back to 0, which is how the win event
        // tells a first attempt from a later one.
        ud.stageIndex += 1;
        dm.SaveUserData();
        if (service != nullptr) service->PlayEffect(kLoseSound);
    }

    int32_t score = 0;
    for (const auto& role : dm.mySelfActors)
        if (role && role->roleData != nullptr) score += role->roleData->fight;
    const int32_t playedTime = engine::StoredSettings::GetInt(AlwaysAdHere::kPlayedTimeKey, 0);
    // The cast cuts the fraction off: 12.9 is reported as 12.
    const auto duration = static_cast<int32_t>(engine::Time::time() - startTime);
    if (isWin) {
        AnalyticsController::Event(
            "game_complete",
            AnalyticsParams{{"mode_level", playedStage},
                            {"activity_param1", std::string(stageIndex == 0 ? "首次" : "其他")},
                            {"mode_level_score", score},
                            {"model_level_param1", stageFarIndex - 1},
                            {"model_level_param2", stageNearIndex - 1},
                            {"_active_duration", playedTime},
                            {"_duration", duration}});
    } else {
        // A loss leaves currentStage alone, so the record still names the stage just played.
        AnalyticsController::Event("game_fail", AnalyticsParams{{"mode_level", ud.currentStage},
                                                                {"mode_level_score", score},
                                                                {"_duration", duration}});
    }
    CleanAllBullet();

    engine::Tween::DelayedCall(kHideShowInfoPageDelay,
                               [] { EventManager::GetInstance().TriggerEvent(kHideShowInfoPageEvent); });
    // Both values are captured by copy because the call runs after this function has returned. The
    // page receives them in this order as bool and float, and std::any gives a value back only
    // under its exact type.
    engine::Tween::DelayedCall(kGameOverPageDelay, [isWin, deamgePercent] {
        UIManager::GetInstance().PushPage<GameOverPage>(PageData{std::any(isWin), std::any(deamgePercent)});
    });
}

double BattleEngine::GetMySelfPercent() const {
    return myselfTotalLife > 0.0 ? myselfNowLife / myselfTotalLife : 0.0;
}

double BattleEngine::GetEnemyPercent() const {
    return enemyTotalLife > 0.0 ? enemyNowLife / enemyTotalLife : 0.0;
}

// Local positions are compared directly, which is meaningful only while both sides' fighters sit
// in the same parent space.
Role* BattleEngine::GetNearestAliveOppositeRole(const Role& role) const {
    const engine::Vector3 from = role.gameObject()->transform().localPosition();
    return Nearest(
        OtherSide(role), [](const Role&) { return true; },
        [&](const Role& r) {
            return GroundDistanceSquared(from, r.gameObject()->transform().localPosition());
        });
}

Role* BattleEngine::GetNearestAliveFriendRole(const Role& role) const {
    const engine::Vector3 from = role.GetBeatPos();
    // The asker is in its own list at distance 0 and would win every search if it were not refused
    // here.
    return Nearest(
        OwnSide(role), [&](const Role& r) { return &r != &role; },
        [&](const Role& r) { return GroundDistanceSquared(from, r.GetBeatPos()); });
}

Role* BattleEngine::GetNearestAliveAheadFriendRole(const Role& role) const {
    const engine::Vector3 from = role.GetBeatPos();
    const float z = role.gameObject()->transform().localPosition().z;
    return Nearest(
        OwnSide(role),
        [&](const Role& r) {
            if (&r == &role) return false;
            const float rz = r.gameObject()->transform().localPosition().z;
            // Ahead means lower z for enemies and higher z for the player's side. For a player's
            // fighter at z 2, a friend at 3 qualifies and one at 2 does not.
            return role.isEnemy ? rz < z : rz > z;
        },
        [&](const Role& r) { return GroundDistanceSquared(from, r.GetBeatPos()); });
}

bool BattleEngine::IsHaveOppositeRole(const Role& role) const {
    for (const auto& ref : OtherSide(role))
        if (Alive(ref.Get())) return true;
    return false;
}

void BattleEngine::CleanAllBullet() {
    // Destroys the objects directly instead of through removeSelf, which takes entries out of this
    // list and would disturb the loop; these projectiles are therefore not handed back to their
    // shooters.
    for (const auto& bullet : bulletList)
        if (bullet) engine::Object::Destroy(bullet->gameObject());
    bulletList.clear();
}
