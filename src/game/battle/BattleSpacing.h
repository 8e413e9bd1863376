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
    // Body radius used when the fighter table gives none: about what the models measure.
    static float BodyRadius(const RoleData* data);

    // One frame of separation over both sides' living fighters.
    static void Separate(const std::vector<engine::Ref<Role>>& mine, const std::vector<engine::Ref<Role>>& enemies,
                         float deltaTime);
};
