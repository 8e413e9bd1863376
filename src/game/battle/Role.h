// Role: one fighter on the board or in battle, the player's or the enemy's.
// This is the part the board and the state hub rely on (its table row and
// its cell); the battle adds its life, target and state machine.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "game/data/RoleData.h"

class Role : public engine::Component {
    MUSTER_COMPONENT(Role)

  public:
    const RoleData* roleData = nullptr;  // a row of the state hub's fighter table
    bool isEnemy = false;
    int32_t brickIndex = 0;  // the board cell the fighter stands on
};
