/*
 * Converts between Euler degrees, quaternions and ground-plane yaw, keeping no state between
 * calls. Wrap360 underlies the angle helpers: NormalizeAngle180 folds its range, DeltaAngle builds
 * on that, and LerpAngle and MoveTowardsAngle step by DeltaAngle. EulerToQuaternion and
 * QuaternionToEuler depend on the same multiplication order and must change together.
 */
#include "engine/math/Rotation.h"

#include <cmath>

namespace engine {
namespace {

// fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become 330.
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // fmod of a tiny negative value can round up to exactly 360.
    return r >= 360.0f ? 0.0f : r;
}

}  // namespace

Quaternion EulerToQuaternion(const Vector3& degrees) {
    Quaternion yaw = glm::angleAxis(degrees.y * kDeg2Rad, Vector3(0, 1, 0));
    Quaternion pitch = glm::angleAxis(degrees.x * kDeg2Rad, Vector3(1, 0, 0));
    Quaternion roll = glm::angleAxis(degrees.z * kDeg2Rad, Vector3(0, 0, 1));
    return yaw * pitch * roll;
}

Vector3 QuaternionToEuler(const Quaternion& q) {
    // Columns of R = Ry * Rx * Rz: right = R*x, up = R*y, forward = R*z.
    Matrix3x3 m = glm::mat3_cast(glm::normalize(q));
    const Vector3& right = m[0];
    const Vector3& up = m[1];
    const Vector3& forward = m[2];
    // Rounding can push the element just past 1, where asin returns NaN.
    float sinPitch = Clamp(-forward.y, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw = 0.0f;
    float roll = 0.0f;
    // Below the limit cos(pitch) is positive and cancels out of both atan2 calls; at the poles it
    // reaches zero and the ratios carry no angle.
    if (std::abs(sinPitch) < 0.99999f) {
        yaw = std::atan2(forward.x, forward.z);
        roll = std::atan2(right.y, up.y);
    } else {
        // Gimbal lock: with roll 0, right = (cos yaw, 0, -sin yaw).
        yaw = std::atan2(-right.z, right.x);
    }
    return {Wrap360(pitch * kRad2Deg), Wrap360(yaw * kRad2Deg), Wrap360(roll * kRad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    float length = glm::length(forward);
    if (length < 1e-9f) return Quaternion(1, 0, 0, 0);
    Vector3 f = forward / length;
    Vector3 r = glm::cross(up, f);
    // A zero up lands here too. The y axis stands in unless forward is close to it.
    if (glm::length(r) < 1e-6f) {
        // Up is parallel to forward: any perpendicular right will do.
        r = glm::cross(std::abs(f.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    Matrix3x3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float YawFromDirection(const Vector3& direction) {
    if (std::abs(direction.x) < 1e-12f && std::abs(direction.z) < 1e-12f) return 0.0f;
    return NormalizeAngle180(std::atan2(direction.x, direction.z) * kRad2Deg);
}

Vector3 DirectionFromYaw(float yawDegrees) {
    float r = yawDegrees * kDeg2Rad;
    return {std::sin(r), 0.0f, std::cos(r)};
}

Quaternion YawRotation(float yawDegrees) {
    return glm::angleAxis(yawDegrees * kDeg2Rad, Vector3(0, 1, 0));
}

float NormalizeAngle180(float degrees) {
    float r = Wrap360(degrees);
    return r > 180.0f ? r - 360.0f : r;
}

// From 350 to 10 the raw difference of -340 becomes 20.
float DeltaAngle(float current, float target) {
    return NormalizeAngle180(target - current);
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// The result is not wrapped: 350 towards 10 with a step of 30 gives 370, not 10.
float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (std::abs(delta) <= maxDelta) return current + delta;
    return current + (delta < 0 ? -maxDelta : maxDelta);
}

}  // namespace engine
