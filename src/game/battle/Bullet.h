// Bullet: a ranged fighter's projectile. It flies straight at constant speed to where its target stood
// when fired and then always hits that target, wherever it stands; a target that dies in flight makes
// it turn to the shooter's nearest living enemy. Moved only by the battle engine's frame, never by itself.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

class Role;

class Bullet : public engine::Component {
    MUSTER_COMPONENT(Bullet)

  public:
    engine::Ref<Role> releaseRole;
    engine::Ref<Role> endRole;
    engine::Vector3 startPos{0.0f};
    engine::Vector3 endPos{0.0f};
    float speed = 0.0f;
    float flyTime = 0.0f;
    engine::Vector3 speedZYZ{0.0f};

    // Records shooter, target and speed and precomputes the flight to the target's beat position.
    void Init(Role& release, Role& end, float flySpeed);
    // One flight step of the battle frame: retarget if the target died, move, land when the time is up.
    void update(float deltaTime);
    // Takes the projectile out of the battle's list and hands it back to its shooter, hidden, for a later
    // shot (destroyed when there is no shooter to keep it).
    void removeSelf();
    // speedZYZ = dis / time, component by component; a time of 0 or less leaves it standing still.
    void RefreshSpeedXYZ(const engine::Vector3& dis, float time);

    // Turns `object` about y so that its local +x points along the ground-plane direction to `aim`,
    // keeping its rotation about x and z. Projectile models are built pointing along +x.
    static void FaceTowards(engine::GameObject& object, const engine::Vector3& aim);
    // The yaw in degrees that rule gives for an offset (dx, dz).
    static float YawTowards(float dx, float dz);

  private:
    void AimAt(Role& target);
};
