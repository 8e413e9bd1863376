// StageData: one row of the stage table: the enemy formation, the rewards and
// the prices of one stage. The field order is the column order of the table
// files: do not reorder. Read-only once loaded.
#pragma once

#include <cstdint>
#include <string>

#include "game/data/FieldTable.h"

class StageData {
  public:
    int32_t ID = 0;         // stage number, from 1
    std::string roleIds;    // enemy RoleData ids, "," separated
    std::string cellIndex;  // their cells (1 to 15), same order
    double bonus = 0;
    int32_t bonusBuff = 0;      // multiplier of the win reward
    double buyRate = 0;         // price step per fighter bought in this stage
    double buyCoefficient = 0;  // price weight of fighters bought in earlier stages
    std::string scene;
    double hpCoefficient = 0;  // life multiplier of the enemies
    bool skip = false;         // result page shows its close button at once
    bool startShow = false;    // start animation when the battle starts

    static const FieldTable<StageData>& Fields();
};
