// What makes a battle readable: walkers keep out of each other's bodies without changing targets, gold
// labels of close hits merge or stand aside, and a hit shows on the whole figure and jolts it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BattleFixture.h"
#include "engine/core/Prefab.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleSpacing.h"
#include "game/battle/GoldLabelLayout.h"
#include "game/battle/HitRecoil.h"
#include "game/battle/RoleStates.h"
#include "game/framework/GameCommon.h"

namespace {

float Distance(Role* a, Role* b) {
    const engine::Vector3 d =
        a->gameObject()->transform().localPosition() - b->gameObject()->transform().localPosition();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

}  // namespace

class BattleReadabilityTest : public BattleFixture {
  protected:
    void UseLabels() {
        DataManager::GetInstance().attackedLabel = engine::Prefab::FromJson(
            R"({"name": "label", "rect": {"size": [200, 60]}, "components": [{"type": "Text", "text": ""}]})",
            "label");
    }
    // The labels on show: spare ones are hidden and kept for the next hit.
    std::vector<engine::GameObject*> Labels(Role* role) {
        std::vector<engine::GameObject*> labels;
        engine::GameObject* canvas = role->gameObject()->FindByPath("Canvas");
        for (int i = 0; i < canvas->childCount(); ++i) {
            engine::GameObject* child = canvas->GetChild(i);
            if (child->name() != "life" && !child->IsDestroyPending() && child->activeSelf())
                labels.push_back(child);
        }
        return labels;
    }
};

// Three of ours start side by side, their bodies overlapping, and walk at one far enemy: they arrive
// spread out, each body clear of the others, and every one still goes for that enemy.
TEST_F(BattleReadabilityTest, WalkersConvergingOnOneEnemySpreadOutAndKeepTheirTarget) {
    Role* a = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* b = Fighter(kMelee, false, 0.3f, 0.0f);
    Role* c = Fighter(kMelee, false, -0.3f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 12.0f);
    StartBattle();
    for (int i = 0; i < 60 * 8 && !(a->attackRole && b->attackRole && c->attackRole); ++i) BattleFrame();
    for (Role* r : {a, b, c}) EXPECT_EQ(r->attackRole.Get(), enemy);
    const float apart = 2.0f * BattleSpacing::BodyRadius(a->roleData);
    EXPECT_GE(Distance(a, b), 0.9f * apart);
    EXPECT_GE(Distance(a, c), 0.9f * apart);
    EXPECT_GE(Distance(b, c), 0.9f * apart);
    // Friends only: the one in front closes in to its reach of the enemy as before.
    const float nearest = std::min({Distance(a, enemy), Distance(b, enemy), Distance(c, enemy)});
    EXPECT_LE(nearest, a->roleData->attackDistance + 1e-4f);
}

TEST_F(BattleReadabilityTest, StandingFightersAreNeverPushedAndTheTableRadiusRules) {
    // Two attackers standing on each other (placed so) stay where they are: only walkers give way.
    Role* a = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* b = Fighter(kMelee, false, 0.2f, 0.0f);
    Fighter(kMelee, true, 0.0f, 1.0f);
    StartBattle();
    a->ChangeState(RoleStateAttack::GetInstance());
    b->ChangeState(RoleStateAttack::GetInstance());
    BattleSpacing::Separate(DataManager::GetInstance().mySelfActors, DataManager::GetInstance().enemyActors,
                            1.0f / 60.0f);
    EXPECT_FLOAT_EQ(a->gameObject()->transform().localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(b->gameObject()->transform().localPosition().x, 0.2f);

    RoleData row = *a->roleData;
    EXPECT_FLOAT_EQ(BattleSpacing::BodyRadius(&row), 0.5f);
    row.radius = 0.0f;  // a table without the column: a radius from the level
    row.level = 1;
    const float small = BattleSpacing::BodyRadius(&row);
    row.level = 10;
    EXPECT_GT(BattleSpacing::BodyRadius(&row), small);
    EXPECT_GT(small, 0.3f);
}

// A walker pressed into a foe's body is pushed clear of it as long as it stays in reach: broad bodies
// whose radii nearly fill the attack range (as the big models have) stand apart, not in each other.
TEST_F(BattleReadabilityTest, AWalkerIsPushedClearOfAFoesBodyButNotOutOfReach) {
    RoleData broad = Row(102, 1, 100.0, 20.0);
    broad.radius = 0.8f;
    broad.attackDistance = 1.7f;  // two bodies need 1.6 of it
    struct Case {
        float start;  // how far the walker begins from the foe, along z
        float least, most;
    };
    for (const Case& c : {Case{1.2f, 1.6f, 1.7f}, Case{0.0f, 1.6f, 1.7f}}) {
        SCOPED_TRACE(c.start);
        TearDown();
        SetUp();
        DataManager& dm = DataManager::GetInstance();
        dm.GetRoleData()[102] = broad;
        Role* walker = Fighter(102, false, 0.0f, 0.0f);
        Role* foe = Fighter(102, true, 0.0f, c.start);
        StartBattle();
        walker->ChangeState(RoleStateMove::GetInstance());
        foe->ChangeState(RoleStateAttack::GetInstance());
        for (int i = 0; i < 120; ++i) BattleSpacing::Separate(dm.mySelfActors, dm.enemyActors, 1.0f / 60.0f);
        EXPECT_GE(Distance(walker, foe), c.least - 1e-3f);
        EXPECT_LE(Distance(walker, foe), c.most);
        EXPECT_FLOAT_EQ(foe->gameObject()->transform().localPosition().z, c.start)
            << "the one standing holds";
    }
}

TEST_F(BattleReadabilityTest, HitsLandingTogetherShareOneLabelAndNeighboursLabelsStandApart) {
    UseLabels();
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* left = Fighter(kMelee, true, 0.0f, 1.0f);
    Role* right = Fighter(kMelee, true, 1.0f, 1.0f);
    StartBattle();
    const double oneHit = 20.0 * 100.0 / 200.0;  // the share of the bonus a 20-point blow pays

    left->OnAttack(*mine);
    left->OnAttack(*mine);
    ASSERT_EQ(Labels(left).size(), 1u) << "two blows in one moment: one label";
    EXPECT_EQ(Labels(left)[0]->GetComponent<engine::ui::Text>()->text(),
              "$" + GameCommon::GetShowStr(2 * oneHit));
    EXPECT_DOUBLE_EQ(BattleEngine::GetInstance().tempGold, 2 * oneHit) << "merging shows, it does not pay";

    // The neighbour one unit away gets its own label, started clear of the first one.
    right->OnAttack(*mine);
    ASSERT_EQ(Labels(right).size(), 1u);
    const float leftX = Labels(left)[0]->transform().position().x;
    const float rightX = Labels(right)[0]->transform().position().x;
    EXPECT_GE(std::fabs(rightX - leftX), 0.9f * GoldLabelLayout::kLabelWidth) << leftX << " " << rightX;

    // Later blows are labels of their own again.
    harness->Seconds(0.5);
    left->OnAttack(*mine);
    EXPECT_EQ(Labels(left).size(), 2u);
}

TEST_F(BattleReadabilityTest, AHitFlashesEveryPartOfTheFigureAndJoltsItAwayFromTheBlow) {
    Role* mine = Fighter(kMelee, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 1.0f);
    engine::GameObject* model = engine::GameObject::Create("model", enemy->gameObject());
    auto* body = engine::GameObject::Create("body", model)->AddComponent<engine::MeshRenderer>();
    auto* head = engine::GameObject::Create("head", model)->AddComponent<engine::MeshRenderer>();
    auto* ring =
        engine::GameObject::Create("levelRing", enemy->gameObject())->AddComponent<engine::MeshRenderer>();
    StartBattle();
    enemy->OnAttack(*mine);
    EXPECT_EQ(body->GetFloat("_hit"), 1.0f);
    EXPECT_EQ(head->GetFloat("_hit"), 1.0f);
    EXPECT_EQ(ring->GetFloat("_hit", 0.0f), 0.0f) << "the ground ring is not the figure";

    // The figure moves away from the attacker (to +z here) and comes back; the fighter itself stays.
    harness->Seconds(HitRecoil::kSeconds / 2);
    EXPECT_GT(model->transform().position().z - enemy->gameObject()->transform().position().z, 0.1f);
    EXPECT_FLOAT_EQ(enemy->gameObject()->transform().localPosition().z, 1.0f);
    harness->Seconds(HitRecoil::kSeconds);
    EXPECT_NEAR(model->transform().localPosition().z, 0.0f, 1e-5f);
    harness->Seconds(0.3);
    EXPECT_EQ(head->GetFloat("_hit"), 0.0f);
    EXPECT_NEAR(model->transform().localPosition().z, 0.0f, 1e-5f) << "nothing left over after the jolt";
}

// Crowds of every kind (both sides, walkers and standers, broad and narrow bodies, a range so short that
// foes may not be pushed at all) land exactly where meeting every pair in order puts them: leaving out
// the pairs too far apart to touch changes no push, down to the last bit.
TEST_F(BattleReadabilityTest, SpacingACrowdMatchesMeetingEveryPairBitForBit) {
    struct Body {
        Role* role;
        float x, z, radius, reach, maxStep;
        bool enemy, walking;
        float pushX = 0.0f, pushZ = 0.0f;
    };
    // Every pair, in order: what the spacing is defined to do.
    const auto reference = [](std::vector<Body> bodies) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            for (size_t j = i + 1; j < bodies.size(); ++j) {
                Body& a = bodies[i];
                Body& b = bodies[j];
                if (!a.walking && !b.walking) continue;
                float dx = b.x - a.x;
                float dz = b.z - a.z;
                float reach = a.radius + b.radius;
                if (a.enemy != b.enemy) reach = std::min(reach, std::min(a.reach, b.reach) - 0.05f);
                const float d2 = dx * dx + dz * dz;
                if (d2 >= reach * reach) continue;
                float d = std::sqrt(d2);
                if (d < 1e-4f) {
                    dx = 1.0f;
                    dz = 0.0f;
                    d = 1.0f;
                } else {
                    dx /= d;
                    dz /= d;
                }
                const float overlap = reach - std::min(d, reach);
                const float shareA = a.walking ? (b.walking ? 0.5f : 1.0f) : 0.0f;
                const float shareB = b.walking ? (a.walking ? 0.5f : 1.0f) : 0.0f;
                a.pushX -= dx * overlap * shareA;
                a.pushZ -= dz * overlap * shareA;
                b.pushX += dx * overlap * shareB;
                b.pushZ += dz * overlap * shareB;
            }
        }
        std::vector<engine::Vector3> out;
        for (const Body& b : bodies) {
            engine::Vector3 p = b.role->gameObject()->transform().localPosition();
            const float length = std::sqrt(b.pushX * b.pushX + b.pushZ * b.pushZ);
            if (b.walking && length >= 1e-6f) {
                const float step = std::min(length, b.maxStep);
                p.x += b.pushX / length * step;
                p.z += b.pushZ / length * step;
            }
            out.push_back(p);
        }
        return out;
    };
    std::uint32_t seed = 12345;
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    struct Crowd {
        int fighters;
        float width, depth;  // the spread: wide, deep, or a tight knot
    };
    const float dt = 1.0f / 60.0f;
    for (const Crowd& crowd : {Crowd{27, 6.0f, 3.0f}, Crowd{27, 2.0f, 12.0f}, Crowd{12, 1.0f, 1.0f},
                               Crowd{40, 10.0f, 10.0f}, Crowd{30, 40.0f, 0.5f}}) {
        SCOPED_TRACE(crowd.fighters);
        TearDown();
        SetUp();
        DataManager& dm = DataManager::GetInstance();
        std::vector<Body> bodies;
        for (int k = 0; k < crowd.fighters; ++k) {
            const int32_t id = 300 + k;
            RoleData row = Row(id, 1, 100.0, 20.0);
            row.radius = k % 3 == 0 ? 1.0f : next(0.3f, 1.0f);  // many pairs reach as far as any can
            row.attackDistance = k % 7 == 0 ? 0.02f : next(0.5f, 2.0f);
            row.speed = next(0.5f, 4.0f);
            dm.GetRoleData()[id] = row;
            const bool enemy = k % 2 == 1;
            Fighter(id, enemy, next(0.0f, crowd.width), next(0.0f, crowd.depth), k % 15);
        }
        // One exactly on top of another, and two of the broadest just inside their reach along an axis.
        const engine::Vector3 on = dm.mySelfActors[0]->gameObject()->transform().localPosition();
        dm.mySelfActors[1]->gameObject()->transform().SetLocalPosition(on);
        dm.mySelfActors[3]->gameObject()->transform().SetLocalPosition(on +
                                                                       engine::Vector3(1.995f, 0.0f, 0.01f));
        StartBattle();
        for (const auto* side : {&dm.mySelfActors, &dm.enemyActors}) {
            for (const auto& ref : *side) {
                Role* r = ref.Get();
                const bool walking = bodies.empty() || next(0.0f, 1.0f) < 0.7f;
                r->attackRole = nullptr;  // a stander here stands in reach, not behind a friend
                r->ChangeState(walking ? static_cast<RoleState*>(RoleStateMove::GetInstance())
                                       : RoleStateAttack::GetInstance());
                const engine::Vector3 p = r->gameObject()->transform().localPosition();
                bodies.push_back({r, p.x, p.z, BattleSpacing::BodyRadius(r->roleData),
                                  r->roleData->attackDistance, std::max(r->roleData->speed, 0.5f) * dt,
                                  r->isEnemy, walking});
            }
        }
        const std::vector<engine::Vector3> expected = reference(bodies);
        BattleSpacing::Separate(dm.mySelfActors, dm.enemyActors, dt);
        int moved = 0;
        for (size_t i = 0; i < bodies.size(); ++i) {
            const engine::Vector3 p = bodies[i].role->gameObject()->transform().localPosition();
            EXPECT_EQ(std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(expected[i].x)) << i;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(p.z), std::bit_cast<std::uint32_t>(expected[i].z)) << i;
            moved += p.x != bodies[i].x || p.z != bodies[i].z;
        }
        EXPECT_GT(moved, 0) << "a crowd that nobody pushes shows nothing";
    }
}
