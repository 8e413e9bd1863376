// Rotation: Euler angles in degrees to and from quaternions, and yaw helpers
// for things that turn on the ground plane. Not for arbitrary axis orders:
// the engine uses exactly one.
//
// Euler order: a rotation (x, y, z) applies z (roll) first, then x (pitch),
// then y (yaw) last: q = yaw * pitch * roll. A positive yaw turns +z toward +x;
// a positive pitch turns +z toward -y (looking down).
#pragma once

#include "engine/math/Math.h"

namespace engine {

Quaternion EulerToQuaternion(const Vector3& degrees);
// The Euler angles of q in the order above, each in [0, 360). Near the poles
// (pitch ±90) roll is folded into yaw and returned as 0.
Vector3 QuaternionToEuler(const Quaternion& q);

// Rotation whose forward (+z) points along `forward` and whose up is as close
// to `up` as possible; identity for a zero forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

// Yaw in degrees, in (-180, 180], that turns +z toward the ground-plane part
// (x, z) of `direction`; 0 for a direction without one.
float YawFromDirection(const Vector3& direction);
// Unit ground-plane direction of a yaw in degrees.
Vector3 DirectionFromYaw(float yawDegrees);
Quaternion YawRotation(float yawDegrees);

// Angle in (-180, 180].
float NormalizeAngle180(float degrees);
// Shortest signed difference from `current` to `target`, in (-180, 180].
float DeltaAngle(float current, float target);
// Lerp and MoveTowards that take the short way around the circle.
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);

}  // namespace engine
