// UserDataRepair: brings a loaded record back inside what the game itself could have written. A record
// edited by hand or damaged on disk must never reward the player: a fighter off the board would fight
// from the board's centre, a stage past the table has no enemies, a negative counter gives a negative
// price. Each repair is described in one line for the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/data/UserData.h"

struct UserDataLimits {
    // The last stage of the stage table; 0 while the tables are not loaded (no stage upper bound).
    int32_t lastStage = 0;
    // Whether a fighter id has a row; empty while the tables are not loaded (no fighter is dropped).
    std::function<bool(int32_t)> fighterKnown;
};

// Repairs `ud` in place and returns one line per repair (empty when the record was already sound).
std::vector<std::string> RepairUserData(UserData& ud, const UserDataLimits& limits);
