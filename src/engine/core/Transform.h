// Transform: position, rotation (Euler degrees) and scale of a GameObject
// relative to its parent, and the world values derived through the parent
// chain. Owned by its GameObject (it is not a removable component); the
// parent/children links themselves live on GameObject.
//
// Rotation order and axes are those of engine/math/Rotation.h. The world
// matrix is cached and recomputed after any change on the parent chain.
#pragma once

#include <string_view>

#include "engine/math/Math.h"

namespace engine {

class GameObject;
namespace detail {
class Lifecycle;
}

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return &owner; }

    // ---- local (relative to the parent) ----
    const Vector3& localPosition() const { return localPositionValue; }
    void SetLocalPosition(const Vector3& position);
    // Kept as written: setting 720 degrees reads back 720.
    const Vector3& localEulerAngles() const { return localEulerValue; }
    void SetLocalEulerAngles(const Vector3& degrees);
    Quaternion localRotation() const;
    void SetLocalRotation(const Quaternion& rotation);
    const Vector3& localScale() const { return localScaleValue; }
    void SetLocalScale(const Vector3& scale);
    void SetLocalPositionAndRotation(const Vector3& position, const Vector3& eulerDegrees);

    // ---- world ----
    Vector3 position() const;
    // Correct under any parent chain, rotated and scaled ones included.
    void SetPosition(const Vector3& worldPosition);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& worldRotation);
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& worldDegrees);
    // World scale as seen along the object's own axes; approximate under a
    // rotated, non-uniformly scaled parent, like any such decomposition.
    Vector3 lossyScale() const;

    const Matrix4x4& localMatrix() const;
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    // Unit axes in world space.
    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;

    Vector3 TransformPoint(const Vector3& localPoint) const;
    Vector3 InverseTransformPoint(const Vector3& worldPoint) const;
    // Directions ignore scale; vectors do not.
    Vector3 TransformDirection(const Vector3& localDirection) const;
    Vector3 InverseTransformDirection(const Vector3& worldDirection) const;
    Vector3 TransformVector(const Vector3& localVector) const;

    // Moves by a world-space offset.
    void Translate(const Vector3& worldOffset);
    // Turns so that forward points at `worldPoint`.
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3(0, 1, 0));

    // ---- hierarchy shortcuts (the links live on GameObject) ----
    Transform* parent() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    // Path relative to this object ("a/b/c"); see GameObject::FindByPath.
    Transform* Find(std::string_view path) const;
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    // The local values that put the object at this world pose under its parent: exactly what
    // SetParent(parent, true) computes for an object at that pose (pools reuse objects that way).
    void SetWorldPose(const Vector3& worldPosition, const Quaternion& worldRotation,
                      const Vector3& worldScale) {
        SetWorldMatrixKeepingWorld(worldPosition, worldRotation, worldScale);
    }

  private:
    friend class GameObject;
    friend class detail::Lifecycle;

    // Marks this subtree's world matrices stale, and its world rotations unless `rotationToo` is false
    // (a move or a scale turns nothing below).
    void MarkWorldDirty(bool rotationToo = true) const;
    void MarkLocalDirty(bool rotationToo = true);
    void SetWorldMatrixKeepingWorld(const Vector3& worldPosition, const Quaternion& worldRotation,
                                    const Vector3& worldScale);

    GameObject& owner;
    Vector3 localPositionValue{0.0f};
    Vector3 localEulerValue{0.0f};
    Vector3 localScaleValue{1.0f};
    mutable Matrix4x4 localCache{1.0f};
    mutable Matrix4x4 worldCache{1.0f};
    mutable Quaternion rotationCache{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool localDirty = true;
    mutable bool worldDirty = true;
    // Goes stale when a rotation up the chain (or a parent) changes, not with moves or scales: many ask
    // for the rotation alone, and walkers move every frame without turning.
    mutable bool rotationDirty = true;
};

}  // namespace engine
