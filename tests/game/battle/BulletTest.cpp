/*
 * Checks a projectile's life from launch to landing: when it lands, where it flies, what happens
 * when its target dies, which way it faces and how its object is used again. The early tests build
 * a shot directly and drive it by calling update with chosen time steps, so no frame has to run.
 * The last test fires through the archer's own attack and needs real frames, because reuse depends
 * on the frame a shot landed in. Throughout, the engine's bullet list holds the shots in flight,
 * and landing or vanishing takes a shot out of it.
 */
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
        // Firing by hand skips AttackEvent, so the entry that landing is expected to remove has to
        // be added here.
        BattleEngine::GetInstance().bulletList.emplace_back(bullet);
        return bullet;
    }
};

TEST_F(BulletTest, AShotLandsOnTheFirstStepThatReachesItsFlightTime) {
    // Distance 10 at speed 20 is a flight of 0.5 s. Steps of 0.125, 0.25 and 0.5 add up to it
    // exactly, so reaching the time counts as landing; steps of 0.2 pass it on the third, at 0.6.
    // A flight of zero length still takes one step to land.
    struct Case {
        float distance, dt;
        int landingStep;
    };
    for (Case c : {Case{10.0f, 0.125f, 4}, Case{10.0f, 0.25f, 2}, Case{10.0f, 0.5f, 1}, Case{10.0f, 0.2f, 3},
                   Case{0.0f, 0.1f, 1}}) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + " dt " + std::to_string(c.dt));
        // The fixture is already set up when the test begins, so each case tears it down first and
        // starts with full life and an empty list.
        TearDown();
        SetUp();
        Role* archer = Fighter(kRanged, false, 0.0f, 0.0f);
        Role* enemy = Fighter(kMelee, true, 0.0f, c.distance);
        Bullet* bullet = Fire(*archer, *enemy, {0.0f, 0.0f, 0.0f}, 20.0f);
        EXPECT_FLOAT_EQ(bullet->flyTime, c.distance / 20.0f);
        int step = 0;
        // The step limit ends the loop if the shot never lands.
        while (enemy->life == 100.0 && step < 20) {
            bullet->update(c.dt);
            ++step;
        }
        EXPECT_EQ(step, c.landingStep);
        EXPECT_EQ(enemy->life, 85.0);
        EXPECT_TRUE(BattleEngine::GetInstance().bulletList.empty());
        // Out of sight, kept by the archer for a later shot.
        EXPECT_FALSE(bullet->gameObject()->activeSelf());
        EXPECT_FALSE(bullet->IsDestroyPending());
    }
}

TEST_F(BulletTest, AShotFliesToTheOldAimPointAndStillHitsAMovedTarget) {
    Role* archer = Fighter(kRanged, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 10.0f);
    Bullet* bullet = Fire(*archer, *enemy, {0.0f, 0.0f, 0.0f}, 20.0f);
    // The target steps aside after the launch. Halfway, the shot is still on its old line at x 0,
    // and the blow lands although the target stands 5 units away from the aim point.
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
    // Now no living enemy is left to turn to, so the shot goes without dealing damage.
    second->life = 0.0;
    bullet->update(0.1f);
    EXPECT_FALSE(bullet->gameObject()->activeSelf());
    EXPECT_TRUE(BattleEngine::GetInstance().bulletList.empty());
    EXPECT_EQ(second->life, 0.0);
}

TEST_F(BulletTest, TheYawPointsLocalXAlongTheGroundDirection) {
    struct Case {
        float dx, dz, yaw;
    };
    // A positive yaw turns +x towards -z, which is why +z needs -90. The zero direction has no
    // angle and must give 0.
    for (Case c : {Case{1, 0, 0}, Case{0, 1, -90}, Case{0, -1, 90}, Case{-1, 0, 180}, Case{0, 0, 0},
                   Case{1, 1, -45}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dz));
        EXPECT_NEAR(Bullet::YawTowards(c.dx, c.dz), c.yaw, 1e-3f);
    }
}

TEST_F(BulletTest, ALandedShotIsReusedFromTheNextFrameAndStartsLikeAFreshOne) {
    Role* archer = Fighter(kRanged, false, 0.0f, 0.0f);
    Role* enemy = Fighter(kMelee, true, 0.0f, 10.0f);
    engine::GameObject* bulletTemplate = archer->gameObject()->FindByPath("bullet");
    ASSERT_NE(bulletTemplate, nullptr);
    // An offset and a tilt that are not zero make a reused shot show whether it really went back
    // to the template's pose.
    bulletTemplate->transform().SetLocalPosition({0.25f, 0.75f, 0.5f});
    bulletTemplate->transform().SetLocalEulerAngles({10.0f, 0.0f, 0.0f});
    StartBattle();
    auto& list = BattleEngine::GetInstance().bulletList;
    auto fire = [&] {
        archer->attackRole = enemy;
        archer->AttackEvent();
        // Exactly one entry means the previous shot must have landed before the next is fired.
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? nullptr : list.back().Get();
    };
    Bullet* first = fire();
    ASSERT_NE(first, nullptr);
    const engine::Vector3 start = first->transform().position();
    const engine::Vector3 euler = first->transform().localEulerAngles();
    const float flight = first->flyTime;
    // Lands: hidden, out of the list, still there.
    first->update(flight + 0.1f);
    ASSERT_TRUE(list.empty());
    // A Ref turns false once its object is destroyed, which the end of the test relies on; a raw
    // pointer could not tell.
    engine::Ref<engine::GameObject> landed(first->gameObject());
    EXPECT_FALSE(landed->activeSelf());

    // A shot in the frame it landed takes another kept copy (made when the battle started) or, with
    // none left, a new object: never the one that just landed. From the next frame on it serves again.
    engine::Ref<engine::GameObject> other;
    // One warm copy has already flown, so this many further shots in the same frame also cover the
    // case where the kept copies run out.
    for (int i = 0; i < Role::kWarmBullets; ++i) {
        Bullet* sameFrame = fire();
        ASSERT_NE(sameFrame, nullptr);
        EXPECT_NE(sameFrame->gameObject(), landed.Get());
        if (!other) other = sameFrame->gameObject();
        sameFrame->update(sameFrame->flyTime + 0.1f);
    }
    harness->Frames(1);
    Bullet* reused = fire();
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->gameObject(), landed.Get()) << "the longest kept";
    EXPECT_TRUE(reused->gameObject()->activeSelf());
    EXPECT_EQ(reused->releaseRole.Get(), archer);
    EXPECT_EQ(reused->endRole.Get(), enemy);
    // From where a fresh copy of the template starts, facing the same way, with the whole flight ahead.
    EXPECT_NEAR(glm::length(reused->transform().position() - start), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(reused->transform().localEulerAngles() - euler), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(reused->flyTime, flight);

    // The fighter's end takes its kept shots with it.
    reused->update(reused->flyTime + 0.1f);
    ASSERT_TRUE(list.empty());
    ASSERT_TRUE(landed);
    ASSERT_TRUE(other);
    // Destroy takes effect as the frame runs, so the kept shots are checked only after one more.
    engine::Object::Destroy(archer->gameObject());
    harness->Frames(1);
    EXPECT_FALSE(landed);
    EXPECT_FALSE(other);
}
