#include "game/battle/RoleStates.h"

#include <cmath>
#include <string>

#include "game/battle/BattleEngine.h"
#include "game/battle/Role.h"
#include "game/framework/AlwaysAdHere.h"
#include "game/framework/GameCommon.h"

namespace {

bool Alive(const engine::Ref<Role>& role) {
    return role && role->life > 0.0;
}

// The way forward is blocked when the nearest living friend ahead stands within the two radii.
bool BlockedAhead(Role& role) {
    // Callers must have checked role's own row; only the friend's is checked here. Radii of 0.5
    // and 0.7 block at a distance of 1.2 or less.
    Role* ahead = BattleEngine::GetInstance().GetNearestAliveAheadFriendRole(role);
    if (ahead == nullptr || ahead->roleData == nullptr) return false;
    return GameCommon::GetDistance(role, *ahead) <= role.roleData->radius + ahead->roleData->radius;
}

}  // namespace

RoleStateIdle* RoleStateIdle::GetInstance() {
    static RoleStateIdle state;
    return &state;
}

void RoleStateIdle::enter(Role& role) {
    role.SetTrigger("idle");
}

RoleStateMove* RoleStateMove::GetInstance() {
    static RoleStateMove state;
    return &state;
}

void RoleStateMove::enter(Role& role) {
    // Re-entering while already walking must not restart the walk cycle.
    if (!role.GetCurrentAnimatorStateInfo().IsName("move")) role.SetTrigger("move");
}

void RoleStateMove::update(Role& role, float dt) {
    // No nearest foe is no living foe: one pass over the other side answers both.
    Role* nearest = BattleEngine::GetInstance().GetNearestAliveOppositeRole(role);
    if (nearest == nullptr) {
        role.ChangeState(RoleStateWin::GetInstance());
        return;
    }
    if (role.roleData == nullptr) return;
    // Facing the foe is turning by the same angle the step takes (turning moves no beat point): it is
    // worked out once for both.
    const float theta = GameCommon::GetRoleAngle(role, *nearest);
    role.gameObject()->transform().SetLocalEulerAngles(engine::Vector3(0.0f, theta, 0.0f));
    if (GameCommon::GetDistance(role, *nearest) <= role.roleData->attackDistance || BlockedAhead(role)) {
        role.attackRole = nearest;
        role.ChangeState(RoleStateAttack::GetInstance());
        return;
    }
    const float radians = theta * 3.1415927f / 180.0f;
    engine::Transform& t = role.gameObject()->transform();
    const float step = role.roleData->speed * dt;
    t.SetLocalPosition(t.localPosition() +
                       engine::Vector3(std::sin(radians), 0.0f, std::cos(radians)) * step);
}

RoleStateAttack* RoleStateAttack::GetInstance() {
    static RoleStateAttack state;
    return &state;
}

void RoleStateAttack::ChangeDirectionAndPlayAttackAnimation(Role& role, Role& enemyRole) {
    GameCommon::AdjustDirection(role, enemyRole);
    role.PlayAttackAnimation();
}

void RoleStateAttack::update(Role& role, float) {
    BattleEngine& engine = BattleEngine::GetInstance();
    if (!engine.IsHaveOppositeRole(role)) {
        role.ChangeState(RoleStateWin::GetInstance());
        return;
    }
    // One attack at a time: nothing new starts until the clip has reported its end.
    if (!role.attackOver || role.roleData == nullptr) return;
    Role* nearest = engine.GetNearestAliveOppositeRole(role);
    if (nearest == nullptr) return;

    if (role.roleData->type == 1) {
        // Walking hands over at exactly the range with its target already set, so that target
        // passes the inclusive test here. The strict test below is for a target not yet chosen: at
        // range 2.0, one at 2.0 is walked towards first.
        if (Alive(role.attackRole)) {
            // A kept target stays in reach up to the range itself; a blocked fighter swings anyway.
            if (GameCommon::GetDistance(role, *role.attackRole) <= role.roleData->attackDistance ||
                BlockedAhead(role)) {
                ChangeDirectionAndPlayAttackAnimation(role, *role.attackRole);
                return;
            }
        } else if (GameCommon::GetDistance(role, *nearest) < role.roleData->attackDistance) {
            // A new target must be strictly inside the range.
            role.attackRole = nearest;
            ChangeDirectionAndPlayAttackAnimation(role, *nearest);
            return;
        }
        role.ChangeState(RoleStateMove::GetInstance());
        return;
    }
    // Other types attack at any distance and do not walk from here. They keep a target until it
    // dies, then take the nearest.
    if (!Alive(role.attackRole)) role.attackRole = nearest;
    ChangeDirectionAndPlayAttackAnimation(role, *role.attackRole);
}

RoleStateDie* RoleStateDie::GetInstance() {
    static RoleStateDie state;
    return &state;
}

void RoleStateDie::enter(Role& role) {
    role.SetTrigger("die");
    role.HideLifeStatus();
    if (AlwaysAdHere* service = AlwaysAdHere::GetInstance()) {
        if (role.roleData != nullptr) service->PlayEffect(role.roleData->dieSound);
        service->doVibrator(100);
    }
    engine::GameObject& object = *role.gameObject();
    object.SetName(role.TakeFallenName());
    object.SetAsLastSibling();
}

RoleStateWin* RoleStateWin::GetInstance() {
    static RoleStateWin state;
    return &state;
}

void RoleStateWin::enter(Role& role) {
    role.SetTrigger("win");
}
