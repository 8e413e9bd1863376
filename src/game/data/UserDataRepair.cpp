/*
 * Brings a loaded player record back into the ranges the game can work with and returns one text
 * line per change. It handles the gold, the stage, the counters listed in kBounds and then the
 * board, changing the record in place. An empty result means nothing was altered.
 */
#include "game/data/UserDataRepair.h"

#include <cmath>

namespace {

// Far above any real count, and small enough that the price's 2 × n stays inside 32 bits.
constexpr int32_t kCounterCeiling = 1 << 29;

// One row per counter with its own lower limit; the upper limit, kCounterCeiling, is shared by all
// rows.
struct Bound {
    const char* name;
    int32_t UserData::*member;
    int32_t lowest;
};

// The price counters start at 1 (1 + fighters bought); 0 would already give a zero or negative price.
constexpr Bound kBounds[] = {
    {"longMaxLevel", &UserData::longMaxLevel, 1},   {"shortMaxLevel", &UserData::shortMaxLevel, 1},
    {"nearIndex", &UserData::nearIndex, 1},         {"farIndex", &UserData::farIndex, 1},
    {"stageFarIndex", &UserData::stageFarIndex, 1}, {"stageNearIndex", &UserData::stageNearIndex, 1},
    {"stageIndex", &UserData::stageIndex, 0},       {"useWheelTimes", &UserData::useWheelTimes, 0},
    {"longAdd2", &UserData::longAdd2, 0},           {"longAdd4", &UserData::longAdd4, 0},
    {"shortAdd2", &UserData::shortAdd2, 0},         {"shortAdd4", &UserData::shortAdd4, 0},
};

}  // namespace

std::vector<std::string> RepairUserData(UserData& ud, const UserDataLimits& limits) {
    std::vector<std::string> repairs;
    auto note = [&](const std::string& what, const std::string& was, const std::string& now) {
        repairs.push_back(what + " was " + was + ", now " + now);
    };

    // Written as a negated comparison because NaN fails every comparison, so it is caught together
    // with negative gold; positive infinity needs its own test.
    if (!(ud.gold >= 0) || std::isinf(ud.gold)) {
        note("gold", std::to_string(ud.gold), "0");
        ud.gold = 0;
    }
    if (ud.currentStage < 1) {
        note("currentStage", std::to_string(ud.currentStage), "1");
        // A lastStage of 0 or less switches the upper limit off, so only the lower one applies.
        ud.currentStage = 1;
    } else if (limits.lastStage > 0 && ud.currentStage > limits.lastStage) {
        // The last stage is replayed, as the battle does after it is won.
        note("currentStage", std::to_string(ud.currentStage),
             std::to_string(limits.lastStage) + " (the last stage of the table)");
        ud.currentStage = limits.lastStage;
    }
    for (const Bound& b : kBounds) {
        int32_t& value = ud.*b.member;
        // Clamps to the row's range: a nearIndex of 0 becomes 1, and 2000000000 becomes 536870912,
        // whose double still fits in 32 bits.
        const int32_t repaired = value < b.lowest          ? b.lowest
                                 : value > kCounterCeiling ? kCounterCeiling
                                                           : value;
        if (repaired == value) continue;
        note(b.name, std::to_string(value), std::to_string(repaired));
        value = repaired;
    }
    // erase returns the next entry, so the iterator advances by hand only when the fighter stays.
    // The cell is checked first, so a fighter off the board gets one line even if its id is
    // unknown too. With fighterKnown unset, ids are not checked.
    for (auto it = ud.actorDict.begin(); it != ud.actorDict.end();) {
        const auto [cell, id] = *it;
        if (cell < 1 || cell > 15) {
            repairs.push_back("fighter " + std::to_string(id) + " on cell " + std::to_string(cell) +
                              " is off the board (cells 1 to 15), dropped");
            it = ud.actorDict.erase(it);
        } else if (limits.fighterKnown && !limits.fighterKnown(id)) {
            repairs.push_back("cell " + std::to_string(cell) + " holds fighter " + std::to_string(id) +
                              ", which the fighter table does not know, dropped");
            it = ud.actorDict.erase(it);
        } else {
            ++it;
        }
    }
    return repairs;
}
