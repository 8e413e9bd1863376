/*
 * Keeps an object's local position, Euler angles and scale as the source values and derives its
 * world matrix and world rotation from them on demand. Setters write the local values and mark
 * this object and its descendants stale; getters climb to the root through the parents, recompute
 * what is stale and cache it. World-space setters first convert their input into the parent's
 * space, then store it through the same local values. Parent and child links are read from the
 * owning GameObject each time.
 */
#include "engine/core/Transform.h"

#include <bit>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/math/Rotation.h"

namespace engine {
namespace {

const Transform* ParentOf(const GameObject& owner) {
    GameObject* parent = owner.parent();
    return parent != nullptr ? &parent->transform() : nullptr;
}

// A zero divisor hands the value back unchanged, so a parent flattened on one axis puts no
// infinity or NaN into a child's scale.
float SafeDivide(float value, float by) {
    return by != 0.0f ? value / by : value;
}

// Bit for bit: a write of the value already held changes no cached matrix, so it need not stale them (an
// animated pose mostly holds still). -0 and 0 differ here, as they may in the maths after them.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

}  // namespace

// Local staleness must come with world staleness: localToWorldMatrix() looks only at worldDirty,
// so a stale local matrix under a fresh world flag would go unnoticed.
void Transform::MarkLocalDirty(bool rotationToo) {
    localDirty = true;
    MarkWorldDirty(rotationToo);
}

void Transform::MarkWorldDirty(bool rotationToo) const {
    // A stale matrix implies stale ones below it, and so does a stale rotation, so the walk can stop
    // where what it marks is stale already. (Working out one below makes it fresh above too, so neither
    // can be fresh below a node where it is stale.)
    if (worldDirty && (!rotationToo || rotationDirty)) return;
    // Set before descending, together with the rotation flag, so that a stale node has a stale
    // subtree once the walk is done.
    worldDirty = true;
    if (rotationToo) rotationDirty = true;
    for (int i = 0; i < owner.childCount(); ++i) owner.GetChild(i)->transform().MarkWorldDirty(rotationToo);
}

void Transform::SetLocalPosition(const Vector3& position) {
    if (SameBits(localPositionValue, position)) return;
    localPositionValue = position;
    MarkLocalDirty(false);
}

void Transform::SetLocalEulerAngles(const Vector3& degrees) {
    if (SameBits(localEulerValue, degrees)) return;
    localEulerValue = degrees;
    MarkLocalDirty();
}

Quaternion Transform::localRotation() const {
    return EulerToQuaternion(localEulerValue);
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    SetLocalEulerAngles(QuaternionToEuler(rotation));
}

void Transform::SetLocalScale(const Vector3& scale) {
    if (SameBits(localScaleValue, scale)) return;
    localScaleValue = scale;
    MarkLocalDirty(false);
}

// One walk over the subtree covers both values, where two separate setters could need two.
void Transform::SetLocalPositionAndRotation(const Vector3& position, const Vector3& eulerDegrees) {
    if (SameBits(localPositionValue, position) && SameBits(localEulerValue, eulerDegrees)) return;
    localPositionValue = position;
    localEulerValue = eulerDegrees;
    MarkLocalDirty();
}

const Matrix4x4& Transform::localMatrix() const {
    if (localDirty) {
        // Builds translation * rotation * scale, so a point is scaled first, then turned, then
        // moved. With scale 2, no rotation and position (5, 0, 0), the point (1, 0, 0) lands on
        // (7, 0, 0).
        Matrix4x4 m = glm::translate(Matrix4x4(1.0f), localPositionValue);
        m *= glm::mat4_cast(localRotation());
        m = glm::scale(m, localScaleValue);
        localCache = m;
        localDirty = false;
    }
    return localCache;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (worldDirty) {
        const Transform* parent = ParentOf(owner);
        // Asking the parent first refreshes every stale ancestor before this flag is cleared,
        // which the early stop in MarkWorldDirty relies on.
        worldCache = parent != nullptr ? parent->localToWorldMatrix() * localMatrix() : localMatrix();
        worldDirty = false;
    }
    return worldCache;
}

// Inverts afresh on each call; only the forward matrix is cached, so hold on to the result when
// converting many points.
Matrix4x4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    // glm matrices are column-major: column 3 holds the translation.
    return Vector3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const Vector3& worldPosition) {
    const Transform* parent = ParentOf(owner);
    if (parent == nullptr) {
        SetLocalPosition(worldPosition);
        return;
    }
    // Under an unrotated parent at (10, 0, 0) with scale 2, world (14, 0, 0) becomes local (2, 0,
    // 0).
    SetLocalPosition(Vector3(parent->worldToLocalMatrix() * Vector4(worldPosition, 1.0f)));
}

Quaternion Transform::rotation() const {
    if (rotationDirty) {
        const Transform* parent = ParentOf(owner);
        // Multiplies rotations alone instead of extracting one from the world matrix, where scale
        // would be mixed in.
        rotationCache = parent != nullptr ? parent->rotation() * localRotation() : localRotation();
        rotationDirty = false;
    }
    return rotationCache;
}

void Transform::SetRotation(const Quaternion& worldRotation) {
    const Transform* parent = ParentOf(owner);
    // Solves parent * local = world for local, hence the inverse on the left; quaternion products
    // do not commute.
    SetLocalRotation(parent != nullptr ? glm::inverse(parent->rotation()) * worldRotation : worldRotation);
}

Vector3 Transform::eulerAngles() const {
    return QuaternionToEuler(rotation());
}

void Transform::SetEulerAngles(const Vector3& worldDegrees) {
    const Transform* parent = ParentOf(owner);
    if (parent == nullptr) {
        // A root stores the angles as written, so 720 reads back as 720. The quaternion route
        // below loses whole turns.
        SetLocalEulerAngles(worldDegrees);
        return;
    }
    SetRotation(EulerToQuaternion(worldDegrees));
}

Vector3 Transform::lossyScale() const {
    // Undo the world rotation; what remains on the diagonal is the scale.
    Matrix3x3 unrotated = glm::transpose(glm::mat3_cast(rotation())) * Matrix3x3(localToWorldMatrix());
    return {unrotated[0][0], unrotated[1][1], unrotated[2][2]};
}

Vector3 Transform::forward() const {
    return glm::normalize(rotation() * Vector3(0, 0, 1));
}
Vector3 Transform::right() const {
    return glm::normalize(rotation() * Vector3(1, 0, 0));
}
Vector3 Transform::up() const {
    return glm::normalize(rotation() * Vector3(0, 1, 0));
}

Vector3 Transform::TransformPoint(const Vector3& localPoint) const {
    return Vector3(localToWorldMatrix() * Vector4(localPoint, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& worldPoint) const {
    return Vector3(worldToLocalMatrix() * Vector4(worldPoint, 1.0f));
}

Vector3 Transform::TransformDirection(const Vector3& localDirection) const {
    return rotation() * localDirection;
}

Vector3 Transform::InverseTransformDirection(const Vector3& worldDirection) const {
    return glm::inverse(rotation()) * worldDirection;
}

Vector3 Transform::TransformVector(const Vector3& localVector) const {
    // The 3x3 part drops the translation but keeps rotation and scale.
    return Matrix3x3(localToWorldMatrix()) * localVector;
}

void Transform::Translate(const Vector3& worldOffset) {
    SetPosition(position() + worldOffset);
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 direction = worldPoint - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(direction) < 1e-7f) return;
    SetRotation(LookRotation(direction, worldUp));
}

// Works against the parent linked at the time of the call, so a new parent must be in place first.
// The fields are written directly and marked stale once at the end.
void Transform::SetWorldMatrixKeepingWorld(const Vector3& worldPosition, const Quaternion& worldRotation,
                                           const Vector3& worldScale) {
    const Transform* parent = ParentOf(owner);
    if (parent == nullptr) {
        localPositionValue = worldPosition;
        localEulerValue = QuaternionToEuler(worldRotation);
        localScaleValue = worldScale;
    } else {
        localPositionValue = Vector3(parent->worldToLocalMatrix() * Vector4(worldPosition, 1.0f));
        localEulerValue = QuaternionToEuler(glm::inverse(parent->rotation()) * worldRotation);
        Vector3 parentScale = parent->lossyScale();
        // World scale 6 under parent scale 2 gives 3; under parent scale 0 it stays 6.
        localScaleValue = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                           SafeDivide(worldScale.z, parentScale.z)};
    }
    MarkLocalDirty();
}

Transform* Transform::parent() const {
    GameObject* p = owner.parent();
    return p != nullptr ? &p->transform() : nullptr;
}

int Transform::childCount() const {
    return owner.childCount();
}

Transform* Transform::GetChild(int index) const {
    GameObject* child = owner.GetChild(index);
    return child != nullptr ? &child->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    GameObject* found = owner.FindByPath(path);
    return found != nullptr ? &found->transform() : nullptr;
}

// A null parent is passed on as null, and GameObject does the relinking.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    owner.SetParent(newParent != nullptr ? newParent->gameObject() : nullptr, worldPositionStays);
}

}  // namespace engine
