// UserData: the player's saved record (gold, stage, price counters, board),
// and its JSON form under the stored-settings key "USER_DATA". Keeping it and
// saving it after each change is the game state hub's job, not this class's.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

// Stored text that cannot be read as a record: not JSON, not an object, a
// member of the wrong type, a board cell key that is not a decimal integer.
class UserDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class UserData {
  public:
    double gold = 0;
    int32_t currentStage = 1;  // stage to play next
    int32_t longMaxLevel = 1;
    int32_t shortMaxLevel = 1;
    int32_t nearIndex = 1;       // 1 + melee fighters bought with gold in won stages
    int32_t farIndex = 1;        // the same for ranged fighters
    int32_t stageFarIndex = 1;   // 1 + ranged fighters bought in the current stage
    int32_t stageNearIndex = 1;  // the same for melee fighters
    int32_t stageIndex = 0;      // lost attempts at the current stage
    int32_t useWheelTimes = 0;
    int32_t longAdd2 = 0;
    int32_t longAdd4 = 0;
    int32_t shortAdd2 = 0;
    int32_t shortAdd4 = 0;
    std::map<int32_t, int32_t> actorDict;  // board cell -> fighter id

    // One JSON object, members in the order above; cells as decimal member
    // names in ascending order. A gold that is not finite is written as the
    // nearest finite value (0 for NaN) with an error line, so the record
    // always reads back.
    std::string GetJsonString() const;

    // A new record overwritten by the members present in `str`; unknown
    // members are ignored. Throws UserDataError on damaged text.
    static UserData GetUserData(const std::string& str);

    // A new record with fighter 101 on cell 3.
    static UserData NewPlayer();
};
