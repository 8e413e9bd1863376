#include "engine/physics/Collider.h"

#include "engine/physics/Physics.h"

namespace engine {

Collider::~Collider() {
    // OnDisable normally delists; this covers a component freed without one.
    Physics::Delist(*this);
}

void Collider::OnEnable() {
    Physics::Enlist(*this);
}

void Collider::OnDisable() {
    Physics::Delist(*this);
}

}  // namespace engine
