// Math: the engine's vector and matrix names (glm underneath) and the small
// scalar helpers game code reaches for. Rotations and yaw live in Rotation.h;
// nothing here knows about objects or scenes.
//
// Axes: +x right, +y up, +z forward. Angles the game sees are in degrees.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix3x3 = glm::mat3;
using Matrix4x4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}
inline float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

// t is clamped to 0..1.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

// Where value lies between a and b, clamped to 0..1; 0 when a == b.
inline float InverseLerp(float a, float b, float value) {
    return a == b ? 0.0f : Clamp01((value - a) / (b - a));
}

// Moves current towards target by at most maxDelta, never overshooting.
inline float MoveTowards(float current, float target, float maxDelta) {
    float delta = target - current;
    if ((delta < 0 ? -delta : delta) <= maxDelta) return target;
    return current + (delta < 0 ? -maxDelta : maxDelta);
}
inline Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 delta = target - current;
    float distance = glm::length(delta);
    if (distance <= maxDistance || distance == 0.0f) return target;
    return current + delta / distance * maxDistance;
}

// Equal within a tolerance scaled to the operands' size.
inline bool Approximately(float a, float b) {
    float scale = glm::max(glm::abs(a), glm::abs(b));
    return glm::abs(b - a) < glm::max(1e-6f * scale, 1e-6f);
}

}  // namespace engine
