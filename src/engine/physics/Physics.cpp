/*
 * Keeps one process-wide list of enabled colliders and answers ray queries by walking it. Collider
 * adds itself on enable and removes itself on disable and on destruction. The queries skip a
 * collider whose layer is not in the mask before asking the shape for its hit. List order settles
 * ties between equal distances, so adding and removing must preserve it.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PlaneCollider.h"

namespace engine {
namespace {

// Colliders that are active and enabled, in enabling order (the tie-break).
std::vector<Collider*>& Enlisted() {
    static std::vector<Collider*> colliders;
    return colliders;
}

}  // namespace

int LayerMask::FromLayers(std::initializer_list<int> layers) {
    unsigned mask = 0;
    for (int layer : layers) {
        if (layer < 0 || layer > 31) {
            Log::Error("LayerMask: layer " + std::to_string(layer) + " is outside 0..31; ignored");
            continue;
        }
        // Unsigned, because layer 31 lands in the sign bit of an int; Contains casts back before
        // it shifts.
        mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

void Physics::Enlist(Collider& collider) {
    auto& list = Enlisted();
    // A repeated enable must not add a duplicate, or RaycastAll would report the collider twice.
    if (std::find(list.begin(), list.end(), &collider) == list.end()) list.push_back(&collider);
}

void Physics::Delist(Collider& collider) {
    auto& list = Enlisted();
    // Keeps the order of the rest and does nothing when the collider is absent, so the destructor
    // may delist after OnDisable already has.
    list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
}

int Physics::ColliderCount() {
    return static_cast<int>(Enlisted().size());
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit) {
    // Written as a negation so that NaN, which fails this comparison, is rejected as well.
    if (!(maxDistance >= 0.0f)) return false;
    bool found = false;
    RaycastHit best;
    for (Collider* collider : Enlisted()) {
        if (!LayerMask::Contains(layerMask, collider->gameObject()->layer())) continue;
        RaycastHit candidate;
        if (!collider->Raycast(ray, maxDistance, candidate)) continue;
        // Strictly less: at equal distance the collider enabled earlier stays.
        if (!found || candidate.distance < best.distance) {
            best = candidate;
            found = true;
        }
    }
    // On a miss the caller's hit is left as it was.
    if (found) hit = best;
    return found;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    return Raycast(ray, maxDistance, layerMask, hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    if (!(maxDistance >= 0.0f)) return hits;
    for (Collider* collider : Enlisted()) {
        if (!LayerMask::Contains(layerMask, collider->gameObject()->layer())) continue;
        RaycastHit candidate;
        if (collider->Raycast(ray, maxDistance, candidate)) hits.push_back(candidate);
    }
    // Stable, so equal distances stay in enabling order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

void RegisterPhysicsComponents() {
    ComponentRegistry::Register<BoxCollider>(
        [](BoxCollider& box, const nlohmann::json& fields, PrefabReadContext& context) {
            context.Read(fields, "center", box.center);
            context.Read(fields, "size", box.size);
        });
    ComponentRegistry::Register<PlaneCollider>(
        [](PlaneCollider& plane, const nlohmann::json& fields, PrefabReadContext& context) {
            context.Read(fields, "center", plane.center);
            context.Read(fields, "size", plane.size);
        });
}

}  // namespace engine
