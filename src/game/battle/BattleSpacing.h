// BattleSpacing: keeps walking fighters out of each other's bodies, so a crowd converging on one enemy
// spreads round it instead of melting into one blob. A light push, applied only to fighters that are
// walking or waiting behind a friend (a fighter in reach of its target holds its ground), never faster
// than the fighter walks, and it never touches targets: who attacks whom is decided by the states alone.
#pragma once

#include <vector>

#include "engine/core/Ref.h"

class Role;
class RoleData;

class BattleSpacing {
  public:
    // The room a fighter keeps: the table's body radius, which is the footprint its model draws (the
    // outer ring under its feet); when a table gives none, about what the models measure at that level.
    static float BodyRadius(const RoleData* data);

    // One frame of separation: friends keep their bodies apart; foes too, but never beyond a little less
    // than the shorter attack range, so every blow the fight wants can still land.
    static void Separate(const std::vector<engine::Ref<Role>>& mine,
                         const std::vector<engine::Ref<Role>>& enemies, float deltaTime);
};
