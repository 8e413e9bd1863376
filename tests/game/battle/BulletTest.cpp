#include "BattleFixture.h"
#include "game/battle/Bullet.h"

class BulletTest : public BattleFixture {
  protected:
    // A projectile at `from` fired by `shooter` at `target`, in the engine's list.
    Bullet* Fire(Role& shooter, Role& target, const engine::Vector3& from, float speed) {
        engine::GameObject* object = engine::GameObject::Create("shot", actorNode);
        object->transform().SetLocalPosition(from);
        Bullet* bullet = object->AddComponent<Bullet>();
        bullet->Init(shooter, target, speed);
        BattleEngine::GetInstance().bulletList.emplace_back(bullet);
        return bullet;
    }
};

TEST_F(BulletTest, AShotLandsOnTheFirstStepThatReachesItsFlightTime) {
    struct Case {
        float distance, dt;
        int landingStep;
    };
    for (Case c : {Case{10.0f, 0.125f, 4}, Case{10.0f, 0.25f, 2}, Case{10.0f, 0.5f, 1}, Case{10.0f, 0.2f, 3},
                   Case{0.0f, 0.1f, 1}}) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + " dt " + std::to_string(c.dt));
        TearDown();
        SetUp();
        Role* archer = Fighter(kRanged, false, 0.0f, 0.0f);
        Role* enemy = Fighter(kMelee, true, 0.0f, c.distance);
        Bullet* bullet = Fire(*archer, *enemy, {0.0f, 0.0f, 0.0f}, 20.0f);
        EXPECT_FLOAT_EQ(bullet->flyTime, c.distance / 20.0f);
        int step = 0;
        while (enemy->life == 100.0 && step < 20) {
            bullet->update(c.dt);
            ++step;
        }
        EXPECT_EQ(step, c.landingStep);
        EXPECT_EQ(enemy->life, 85.0);
        EXPECT_TRUE(BattleEngine::GetInstance().bulletList.empty());
        EXPECT_TRUE(bullet->IsDestroyPending());
    }
}

TEST_F(BulletTest, AShotFliesToTheOldAimPointAndStillHitsAMovedTarget) {
    Role* archer = Fighter(kRanged, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 10.0f);
    Bullet* bullet = Fire(*archer, *enemy, {0.0f, 0.0f, 0.0f}, 20.0f);
    enemy->gameObject()->transform().SetLocalPosition({5.0f, 0.0f, 10.0f});
    bullet->update(0.25f);
    EXPECT_NEAR(bullet->transform().localPosition().z, 5.0f, 1e-4f);
    EXPECT_NEAR(bullet->transform().localPosition().x, 0.0f, 1e-4f);
    bullet->update(0.25f);
    EXPECT_EQ(enemy->life, 85.0);
}

TEST_F(BulletTest, AShotWhoseTargetDiedTurnsToTheShootersNearestEnemyOrVanishes) {
    Role* archer = Fighter(kRanged, false, 0.0f, 0.0f);
    Role* first = Fighter(kMelee, true, 0.0f, 10.0f);
    Role* second = Fighter(kMelee, true, 6.0f, 5.0f);
    Bullet* bullet = Fire(*archer, *first, {0.0f, 0.0f, 0.0f}, 20.0f);
    bullet->update(0.25f);  // at z 5
    first->life = 0.0;
    bullet->update(0.1f);
    EXPECT_EQ(bullet->endRole.Get(), second);
    // From (0, 0, 5) to (6, 0, 5): 6 units at 20 per second, 0.1 s of it flown.
    EXPECT_NEAR(bullet->flyTime, 0.3f - 0.1f, 1e-5f);
    EXPECT_NEAR(bullet->transform().localEulerAngles().y, 0.0f, 1e-3f) << "+x points at the new target";
    second->life = 0.0;
    bullet->update(0.1f);
    EXPECT_TRUE(bullet->IsDestroyPending());
    EXPECT_TRUE(BattleEngine::GetInstance().bulletList.empty());
    EXPECT_EQ(second->life, 0.0);
}

TEST_F(BulletTest, TheYawPointsLocalXAlongTheGroundDirection) {
    struct Case {
        float dx, dz, yaw;
    };
    for (Case c : {Case{1, 0, 0}, Case{0, 1, -90}, Case{0, -1, 90}, Case{-1, 0, 180}, Case{0, 0, 0},
                   Case{1, 1, -45}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dz));
        EXPECT_NEAR(Bullet::YawTowards(c.dx, c.dz), c.yaw, 1e-3f);
    }
}
