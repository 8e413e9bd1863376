/*
 * Plays battles one update at a time and checks state, target, life, gold and looks after each
 * step. A test places its fighters, starts the battle and then stands in for the animation:
 * AttackEvent lands the blow and AttackAnimationOver ends the swing. The DataManager rows and the
 * BattleEngine totals are shared, so a test sets attack, bonus or coefficient there before the
 * step that reads them. Where a test leaves the rows alone, a fighter starts with 100 life and a
 * melee blow takes 20.
 */
#include "BattleFixture.h"
#include "engine/core/Prefab.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/battle/RoleStates.h"
#include "game/framework/GameCommon.h"

using RoleTest = BattleFixture;

TEST_F(RoleTest, AMeleeFighterExactlyAtRangeKeepsItsTargetButMustWalkToANewOne) {
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 1.5f);
    StartBattle();
    // No target yet: exactly at range is not strictly inside, so it changes to walking.
    mine->update(0.1f);
    EXPECT_EQ(mine->CurrentState(), RoleStateMove::GetInstance());
    EXPECT_FALSE(mine->attackRole);
    // Walking adopts the enemy at range without a step, and back to attacking.
    mine->update(0.1f);
    EXPECT_EQ(mine->CurrentState(), RoleStateAttack::GetInstance());
    EXPECT_EQ(mine->attackRole.Get(), enemy);
    EXPECT_FLOAT_EQ(mine->gameObject()->transform().localPosition().z, 0.0f);
    EXPECT_TRUE(mine->attackOver);
    // The attack state starts the swing one frame later, and keeps the kept target at range.
    mine->update(0.1f);
    EXPECT_FALSE(mine->attackOver);
    mine->AttackEvent();
    EXPECT_EQ(enemy->life, 80.0);
    // attackOver has been false since the swing began, so the last check proves a second swing
    // only because the first is ended here.
    mine->AttackAnimationOver();
    mine->update(0.1f);
    EXPECT_EQ(mine->CurrentState(), RoleStateAttack::GetInstance());
    EXPECT_FALSE(mine->attackOver) << "a second swing at the same target";
}

TEST_F(RoleTest, AWalkingFighterStepsTowardsTheNearestEnemyAtItsSpeed) {
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Fighter(kMelee, true, 0.0f, 10.0f);
    StartBattle();
    mine->update(0.5f);  // to walking
    mine->update(0.5f);  // one step of 2 units per second
    const engine::Vector3 p = mine->gameObject()->transform().localPosition();
    // The first update only changes state. Had it moved as well, z would be 2 rather than 0.5 s x
    // 2 units = 1.
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
}

// The friend is 0.9 ahead, closer than the 1.0 the two need between them, so the one behind cannot
// walk on. It then strikes an enemy 5 units away with a range of 1.5, and the blow still counts,
// so AttackEvent must not measure the distance again.
TEST_F(RoleTest, AFighterBlockedByAFriendAheadAttacksBeyondItsRange) {
    Role* back = Fighter(kMelee, false, 0.0f, 0.0f);
    Fighter(kMelee, false, 0.0f, 0.9f);  // within 0.5 + 0.5
    Role* enemy = Fighter(kMelee, true, 0.0f, 5.0f);
    StartBattle();
    back->update(0.1f);  // no target: walk
    back->update(0.1f);  // blocked: adopt the nearest enemy and attack
    EXPECT_EQ(back->CurrentState(), RoleStateAttack::GetInstance());
    back->update(0.1f);
    ASSERT_FALSE(back->attackOver);
    back->AttackEvent();
    EXPECT_EQ(enemy->life, 80.0);
}

TEST_F(RoleTest, ATargetThatDiesDuringTheSwingTakesNoBlowAndTheNextTargetMustBeInside) {
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* first = Fighter(kMelee, true, 0.0f, 1.0f);
    Role* second = Fighter(kMelee, true, 1.0f, 1.0f);  // about 1.41 away: strictly inside 1.5
    StartBattle();
    mine->update(0.1f);
    ASSERT_EQ(mine->attackRole.Get(), first);
    // Life is written directly, without OnAttack, so the target dies while the swing at it is
    // still running. The blow must be lost and not passed on to the second enemy.
    first->life = 0.0;
    mine->AttackEvent();
    EXPECT_EQ(second->life, 100.0);
    mine->AttackAnimationOver();
    mine->update(0.1f);
    // One update both replaces the dead target and starts the next swing. A candidate at 1.5 or
    // farther would have sent the fighter walking first.
    EXPECT_EQ(mine->attackRole.Get(), second);
    EXPECT_FALSE(mine->attackOver);
}

// The gold labels showing on a fighter's canvas (kept ones wait there hidden).
static std::vector<engine::GameObject*> ShownLabels(engine::GameObject& canvas) {
    std::vector<engine::GameObject*> shown;
    for (int i = 0; i < canvas.childCount(); ++i) {
        engine::GameObject* child = canvas.GetChild(i);
        // The Text check leaves out the life bar, which shares the canvas.
        if (child->activeSelf() && child->GetComponent<engine::ui::Text>() != nullptr) shown.push_back(child);
    }
    return shown;
}

TEST_F(RoleTest, AHitOnAnEnemyPaysItsShareOfTheStageBonusOnce) {
    // Set before the fighters are placed, because the labels made for the fight are already on the
    // canvas when its children are counted below.
    DataManager::GetInstance().attackedLabel = engine::Prefab::FromJson(
        R"({"name": "label", "rect": {"size": [200, 60]}, "components": [{"type": "Text", "text": ""}]})",
        "label");
    DataManager::GetInstance().GetRoleData()[kMelee].attackValue = 40.0;
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 1.0f);
    Fighter(kMelee, true, 3.0f, 1.0f);
    Fighter(kMelee, true, 6.0f, 1.0f);
    StartBattle();
    ASSERT_EQ(BattleEngine::GetInstance().enemyTotalLife, 300.0);
    engine::GameObject* canvas = enemy->gameObject()->FindByPath("Canvas");
    const int objects = canvas->childCount();
    EXPECT_EQ(objects, 1 + Role::kWarmLabels) << "the life bar and the labels made for the fight";
    EXPECT_TRUE(ShownLabels(*canvas).empty());
    // Less life than the blow of 40 takes, so the hit kills and life must stop at 0 instead of
    // falling to -10.
    enemy->life = 30.0;
    enemy->OnAttack(*mine);
    EXPECT_EQ(enemy->life, 0.0);
    EXPECT_EQ(enemy->CurrentState(), RoleStateDie::GetInstance());
    EXPECT_DOUBLE_EQ(BattleEngine::GetInstance().tempGold, 10.0);
    ASSERT_EQ(ShownLabels(*canvas).size(), 1u) << "one label";
    EXPECT_EQ(canvas->childCount(), objects) << "a kept one, no new object";
    engine::Ref<engine::GameObject> label = ShownLabels(*canvas)[0];
    EXPECT_EQ(label->GetComponent<engine::ui::Text>()->text(), "$" + GameCommon::GetShowStr(10.0));
    // Already dead: nothing more.
    enemy->OnAttack(*mine);
    EXPECT_DOUBLE_EQ(BattleEngine::GetInstance().tempGold, 10.0);
    // The label rises, then shrinks away and is hidden, kept for the next one.
    harness->Seconds(1.0);
    EXPECT_NEAR(label->transform().localPosition().y, 3.0f, 0.1f);
    harness->Seconds(1.0);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->activeSelf());
    EXPECT_EQ(canvas->childCount(), objects);
    // The next hit shows a kept label, from the start, with its own amount.
    enemy->AddShowLabel(2.5);
    EXPECT_EQ(canvas->childCount(), objects) << "no new label object";
    ASSERT_EQ(ShownLabels(*canvas).size(), 1u);
    engine::Ref<engine::GameObject> next = ShownLabels(*canvas)[0];
    EXPECT_EQ(next->GetComponent<engine::ui::Text>()->text(), "$" + GameCommon::GetShowStr(2.5));
    // A kept label may have risen to 3 and shrunk on an earlier use, so height and scale must both
    // go back to zero before it is shown again.
    EXPECT_EQ(next->transform().localScale(), engine::Vector3(0.0f));
    EXPECT_EQ(next->transform().localPosition(), engine::Vector3(0.0f));
    harness->Seconds(1.0);
    EXPECT_NEAR(next->transform().localPosition().y, 3.0f, 0.1f);
}

TEST_F(RoleTest, AShareTooSmallToShowStillCountsButShowsNoZeroLabel) {
    DataManager::GetInstance().attackedLabel = engine::Prefab::FromJson(
        R"({"name": "label", "rect": {"size": [200, 60]}, "components": [{"type": "Text", "text": ""}]})",
        "label");
    DataManager::GetInstance().GetRoleData()[kMelee].attackValue = 1.0;
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 1.0f);
    Fighter(kMelee, true, 3.0f, 1.0f);
    Fighter(kMelee, true, 6.0f, 1.0f);
    StartBattle();
    struct Case {
        double bonus;  // a blow of 1 against 300 life pays bonus / 300
        int labels;
    };
    // The blows pay 60 / 300 = 0.2, 150 / 300 = 0.5 and 600 / 300 = 2. The first two add gold
    // without a label, the last shows $2. Three blows of 1 leave the enemy 97 life, so it is alive
    // for each case.
    for (Case c : {Case{60.0, 0}, Case{150.0, 0}, Case{600.0, 1}}) {
        SCOPED_TRACE(c.bonus);
        // Changed after the battle has started, so the bonus has to be read from the stage row at
        // the hit and not remembered from the start.
        DataManager::GetInstance().GetStageData()[1].bonus = c.bonus;
        engine::GameObject* canvas = enemy->gameObject()->FindByPath("Canvas");
        const auto before = ShownLabels(*canvas).size();
        // Gold adds up over the cases, so each is measured as a difference. The divisor stays 300
        // even when earlier blows have already lowered the enemies' remaining life.
        const double gold = BattleEngine::GetInstance().tempGold;
        enemy->OnAttack(*mine);
        EXPECT_DOUBLE_EQ(BattleEngine::GetInstance().tempGold - gold, c.bonus / 300.0);
        const auto shown = ShownLabels(*canvas);
        ASSERT_EQ(shown.size() - before, static_cast<std::size_t>(c.labels));
        if (c.labels == 1) {
            EXPECT_EQ(shown.back()->GetComponent<engine::ui::Text>()->text(), "$2");
        }
    }
}

// The coefficient multiplies the enemy's life, 100 x 3 = 300, but not its attack: a blow scaled to
// 60 would leave our fighter 40 life, not 80.
TEST_F(RoleTest, TheEnemysBlowIsItsRowsAttackUnscaledAndNoGoldIsPaidForOurLosses) {
    DataManager::GetInstance().GetStageData()[1].hpCoefficient = 3.0;
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 1.0f);
    StartBattle();
    EXPECT_EQ(enemy->life, 300.0);
    mine->OnAttack(*enemy);
    EXPECT_EQ(mine->life, 80.0);
    EXPECT_EQ(BattleEngine::GetInstance().tempGold, 0.0);
    // The enemy's bar is full at the start whatever the coefficient.
    enemy->update(0.0f);
    EXPECT_FLOAT_EQ(enemy->redLife->fillAmount(), 1.0f);
    // The bar shows life as a part of the fighter's own full life, here 80 / 100. The update of
    // zero seconds lets it catch up with no time passing.
    mine->update(0.0f);
    EXPECT_FLOAT_EQ(mine->blueLife->fillAmount(), 0.8f);
}

TEST_F(RoleTest, AHitFlashesTheBodyForAMoment) {
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 1.0f);
    engine::GameObject* model = engine::GameObject::Create("model", enemy->gameObject());
    auto* body = engine::GameObject::Create("body", model)->AddComponent<engine::MeshRenderer>();
    StartBattle();
    enemy->OnAttack(*mine);
    EXPECT_EQ(body->GetFloat("_hit"), 1.0f);
    // Sampled 0.2 s and 0.4 s after the hit, so the flash must outlast the first and be over by
    // the second.
    harness->Seconds(0.2);
    EXPECT_EQ(body->GetFloat("_hit"), 1.0f);
    harness->Seconds(0.2);
    EXPECT_EQ(body->GetFloat("_hit"), 0.0f);
}

TEST_F(RoleTest, AFallenFighterIsRenamedAndMovedLast) {
    struct Case {
        bool enemy;
        int32_t id;
        const char* name;
        int32_t cellAfterStart;  // -1: the fighter stays on the cell it started the battle on
    };
    // The name is made when the battle starts; a fighter moved to another cell since falls under the new one.
    for (Case c : {Case{true, kMelee, "die_enemy_1_101|7", -1}, Case{false, kRanged, "die_self_2_201|7", -1},
                   Case{true, kMelee, "die_enemy_1_101|9", 9}}) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp and will call TearDown after the test, so this
        // order keeps the calls paired and gives each case a new battle.
        TearDown();
        SetUp();
        Role* victim = Fighter(c.id, c.enemy, 0.0f, 0.0f, 7);
        Role* hitter = Fighter(kMelee, !c.enemy, 0.0f, 1.0f);
        StartBattle();
        if (c.cellAfterStart >= 0) victim->brickIndex = c.cellAfterStart;
        victim->life = 1.0;
        victim->OnAttack(*hitter);
        EXPECT_EQ(victim->gameObject()->name(), c.name);
        // The hitter was placed after the victim, so the victim is the last child only if falling
        // moves it there.
        EXPECT_EQ(actorNode->GetChild(actorNode->childCount() - 1), victim->gameObject());
        EXPECT_FALSE(victim->lifeGo->activeSelf());
    }
}
