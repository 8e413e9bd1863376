// RoleData: one row of the fighter table, one fighter kind at one level.
// The field order is the column order of the table files: do not reorder.
// Read-only once loaded; not for a fighter's live battle state (that is Role).
#pragma once

#include <cstdint>
#include <string>

#include "game/data/FieldTable.h"

class RoleData {
  public:
    int32_t ID = 0;
    int32_t level = 0;
    int32_t fight = 0;
    int32_t type = 0;       // 1 melee, 2 ranged
    int32_t upgradeId = 0;  // 0: top level, cannot be merged
    int32_t lowerId = 0;
    int32_t roleName = 0;  // Language key of the name
    double lifeValueShow = 0;
    double lifeValue = 0;
    double attackValueShow = 0;
    double attackValue = 0;
    std::string model;
    std::string icon;
    std::string iconoff;
    bool card = false;
    std::string attackSound;
    std::string dieSound;
    float attackDistance = 0;
    float speed = 0;
    float radius = 0;
    double attackFactor = 0;  // carried in the files, unused by the game
    std::string bulletRes;
    std::string bulletPosition;  // carried in the files, unused by the game
    float bulletFlySpeed = 0;

    static const FieldTable<RoleData>& Fields();
};
