#include "game/battle/BattleSpacing.h"

#include <algorithm>
#include <cmath>

#include "game/battle/Role.h"
#include "game/battle/RoleStates.h"
#include "game/data/RoleData.h"
#include "game/framework/GameCommon.h"

namespace {

// How far inside the shorter attack range two foes may still be pushed apart: a walker that has just
// come in reach stays in reach.
constexpr float kReachMargin = 0.05f;

struct Body {
    Role* role;
    bool enemy;
    float x, z, radius;
    bool walking;
    float maxStep;
    float strikeReach;
    float pushX = 0.0f, pushZ = 0.0f;
};

// Standing in the attack state only because a friend blocks the way: its target is still out of reach.
// Such a fighter may be nudged like a walker; one in reach of its target holds its ground.
bool WaitingBehind(const Role& role) {
    if (role.CurrentState() != RoleStateAttack::GetInstance()) return false;
    const Role* target = role.attackRole.Get();
    return target != nullptr && target->life > 0.0 &&
           GameCommon::GetDistance(role, *target) > role.roleData->attackDistance;
}

// At least the magnitude of the reach of any pair of these bodies, or NaN when a size is not finite
// (then no pair may be left out on its account). Friends reach the two radii; foes no more than that, or
// a shorter range less the margin, which only counts here when it is below zero (its square reaches out).
float ReachBound(const std::vector<Body>& bodies) {
    float bound = 0.0f;
    for (const Body& b : bodies) {
        if (!std::isfinite(b.radius) || !std::isfinite(b.strikeReach)) return std::nanf("");
        const float strike = b.strikeReach - kReachMargin;
        bound = std::max({bound, 2.0f * std::fabs(b.radius), strike < 0.0f ? -strike : 0.0f});
    }
    return bound;
}

}  // namespace

float BattleSpacing::BodyRadius(const RoleData* data) {
    if (data == nullptr) return 0.5f;
    if (data->radius > 0.0f) return data->radius;
    // The footprints grow from about 1.25 across at level 1 by 0.08 a level.
    return 0.62f + 0.04f * static_cast<float>(std::clamp(data->level, 1, 10) - 1);
}

void BattleSpacing::Separate(const std::vector<engine::Ref<Role>>& mine,
                             const std::vector<engine::Ref<Role>>& enemies, float deltaTime) {
    if (!(deltaTime > 0.0f)) return;
    // Reused between frames: no allocation once the battle has started.
    static std::vector<Body> bodies;
    bodies.clear();
    for (const auto* side : {&mine, &enemies}) {
        for (const auto& ref : *side) {
            Role* role = ref.Get();
            if (role == nullptr || role->life <= 0.0 || role->roleData == nullptr) continue;
            const engine::Vector3 p = role->gameObject()->transform().localPosition();
            const bool walking = role->CurrentState() == RoleStateMove::GetInstance() || WaitingBehind(*role);
            bodies.push_back({role, role->isEnemy, p.x, p.z, BodyRadius(role->roleData), walking,
                              std::max(role->roleData->speed, 0.5f) * deltaTime,
                              role->roleData->attackDistance});
        }
    }
    if (std::none_of(bodies.begin(), bodies.end(), [](const Body& b) { return b.walking; })) return;
    const auto meet = [](Body& a, Body& b) {
        float dx = b.x - a.x;
        float dz = b.z - a.z;
        // Friends keep their bodies apart; foes only as far as still lets either strike the other.
        float reach = a.radius + b.radius;
        if (a.enemy != b.enemy)
            reach = std::min(reach, std::min(a.strikeReach, b.strikeReach) - kReachMargin);
        const float distanceSquared = dx * dx + dz * dz;
        if (distanceSquared >= reach * reach) return;
        float distance = std::sqrt(distanceSquared);
        if (distance < 1e-4f) {
            // Exactly on top of each other: part them sideways, the same way every run.
            dx = 1.0f;
            dz = 0.0f;
            distance = 1.0f;
        } else {
            dx /= distance;
            dz /= distance;
        }
        const float overlap = reach - std::min(distance, reach);
        // A walker gives way to one who stands; two walkers share the way.
        const float shareA = a.walking ? (b.walking ? 0.5f : 1.0f) : 0.0f;
        const float shareB = b.walking ? (a.walking ? 0.5f : 1.0f) : 0.0f;
        a.pushX -= dx * overlap * shareA;
        a.pushZ -= dz * overlap * shareA;
        b.pushX += dx * overlap * shareB;
        b.pushZ += dz * overlap * shareB;
    };
    // Every pair in order, but most are turned away by a look at two flat arrays of positions: a pair at
    // least the largest reach apart cannot touch and would add nothing. The pairs met are the same and in
    // the same order, so every push adds up exactly as before. (A NaN anywhere is never turned away.)
    // With a little room, so that no rounding of the look can turn away a pair the meeting would take.
    const float bound = ReachBound(bodies) * 1.001f;
    const float boundSquared = bound * bound;
    static std::vector<float> xs;
    static std::vector<float> zs;
    xs.resize(bodies.size());
    zs.resize(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        xs[i] = bodies[i].x;
        zs[i] = bodies[i].z;
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        const float x = xs[i];
        const float z = zs[i];
        const bool walking = bodies[i].walking;
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            const float dx = xs[j] - x;
            const float dz = zs[j] - z;
            if (dx * dx + dz * dz >= boundSquared) continue;
            // Two fighters who both stand never push each other.
            if (walking || bodies[j].walking) meet(bodies[i], bodies[j]);
        }
    }
    for (Body& body : bodies) {
        if (!body.walking) continue;
        float length = std::sqrt(body.pushX * body.pushX + body.pushZ * body.pushZ);
        if (length < 1e-6f) continue;
        // Light: never quicker than walking. The whole overlap at once, so that a walker stopping next to
        // a friend who stands (and is never pushed) stops clear of it.
        const float step = std::min(length, body.maxStep);
        engine::Transform& t = body.role->gameObject()->transform();
        engine::Vector3 p = t.localPosition();
        p.x += body.pushX / length * step;
        p.z += body.pushZ / length * step;
        t.SetLocalPosition(p);
    }
}
