/*
 * Flies a projectile by time, not by collision: AimAt turns the distance to the target into a
 * flight time and a constant velocity, and update spends that time and strikes when it runs out.
 * Init must run before the first update, and the projectile leaves through removeSelf whether it
 * hits or finds no target.
 */
#include "game/battle/Bullet.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Role.h"

// The arc cosine gives only 0 to 180 degrees from +x, so the sign comes from dz: (0, 1) yields -90
// and (0, -1) yields 90. The clamp keeps rounding from pushing the cosine outside the range acos
// accepts.
float Bullet::YawTowards(float dx, float dz) {
    const double ddx = dx;
    const double ddz = dz;
    const double length = std::sqrt(ddx * ddx + ddz * ddz);
    if (length < 1e-15) return 0.0f;
    const double cosine = std::clamp(ddx / length, -1.0, 1.0);
    const float degrees = static_cast<float>(std::acos(cosine)) * 57.29578f;
    return dz > 0.0f ? -degrees : degrees;
}

void Bullet::FaceTowards(engine::GameObject& object, const engine::Vector3& aim) {
    engine::Transform& t = object.transform();
    const engine::Vector3 from = t.localPosition();
    const engine::Vector3 euler = t.localEulerAngles();
    t.SetLocalEulerAngles({euler.x, YawTowards(aim.x - from.x, aim.z - from.z), euler.z});
}

void Bullet::RefreshSpeedXYZ(const engine::Vector3& dis, float time) {
    speedZYZ = time > 0.0f ? dis / time : engine::Vector3(0.0f);
}

void Bullet::AimAt(Role& target) {
    endRole = &target;
    endPos = target.GetBeatPos();
    const engine::Vector3 offset = endPos - transform().localPosition();
    if (speed > 0.0f) {
        // An offset of (3, 0, 4) at speed 10 gives 0.5 seconds and a velocity of (6, 0, 8).
        flyTime = glm::length(offset) / speed;
    } else {
        // A row without a flight speed would never arrive: land at once instead.
        engine::Log::Warning("vok Bullet: flight speed " + std::to_string(speed) + " is not positive");
        flyTime = 0.0f;
    }
    RefreshSpeedXYZ(offset, flyTime);
}

void Bullet::Init(Role& release, Role& end, float flySpeed) {
    releaseRole = &release;
    speed = flySpeed;
    startPos = transform().localPosition();
    AimAt(end);
}

void Bullet::update(float deltaTime) {
    if (!endRole || endRole->life == 0.0) {
        // A lost shooter leaves no side to search for, so the projectile goes without a hit.
        Role* next =
            releaseRole ? BattleEngine::GetInstance().GetNearestAliveOppositeRole(*releaseRole) : nullptr;
        if (next == nullptr) {
            removeSelf();
            return;
        }
        FaceTowards(*gameObject(), next->GetBeatPos());
        AimAt(*next);
    }
    engine::Transform& t = transform();
    t.SetLocalPosition(t.localPosition() + speedZYZ * deltaTime);
    flyTime -= deltaTime;
    if (flyTime <= 0.0f) {
        if (endRole && releaseRole) endRole->OnAttack(*releaseRole);
        // Comes last because the object may be destroyed in it.
        removeSelf();
    }
}

void Bullet::removeSelf() {
    auto& list = BattleEngine::GetInstance().bulletList;
    std::erase_if(list, [this](const engine::Ref<Bullet>& b) { return b.Get() == this || !b; });
    // The shooter keeps it for its next shot; without one it goes.
    if (Role* shooter = releaseRole.Get(); shooter != nullptr && shooter->KeepSpareBullet(*gameObject()))
        return;
    engine::Object::Destroy(gameObject());
}
