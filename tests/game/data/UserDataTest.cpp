// The saved record's JSON form: member order, defaults for missing members,
// board cell keys, exact round trips and damaged text.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/data/UserData.h"

namespace {

// Compares member by member with non-fatal checks, so one run names every difference. A member
// added to UserData must be added here too, or the round trip tests will not notice its loss.
void ExpectSameRecord(const UserData& a, const UserData& b) {
    // Compares the bytes because a round trip must be exact: == would accept -0.0 for 0.0, and a
    // tolerance would hide a lost last digit.
    EXPECT_EQ(std::memcmp(&a.gold, &b.gold, sizeof(double)), 0) << a.gold << " vs " << b.gold;
    EXPECT_EQ(a.currentStage, b.currentStage);
    EXPECT_EQ(a.longMaxLevel, b.longMaxLevel);
    EXPECT_EQ(a.shortMaxLevel, b.shortMaxLevel);
    EXPECT_EQ(a.nearIndex, b.nearIndex);
    EXPECT_EQ(a.farIndex, b.farIndex);
    EXPECT_EQ(a.stageFarIndex, b.stageFarIndex);
    EXPECT_EQ(a.stageNearIndex, b.stageNearIndex);
    EXPECT_EQ(a.stageIndex, b.stageIndex);
    EXPECT_EQ(a.useWheelTimes, b.useWheelTimes);
    EXPECT_EQ(a.longAdd2, b.longAdd2);
    EXPECT_EQ(a.longAdd4, b.longAdd4);
    EXPECT_EQ(a.shortAdd2, b.shortAdd2);
    EXPECT_EQ(a.shortAdd4, b.shortAdd4);
    EXPECT_EQ(a.actorDict, b.actorDict);
}

// Every member differs from its new-record default, so one that is dropped on writing or reading
// shows up as a mismatch. Neighbouring members also differ from each other, which exposes a
// swapped pair.
UserData Played() {
    UserData ud;
    ud.gold = 1234.5;
    ud.currentStage = 17;
    ud.longMaxLevel = 4;
    ud.shortMaxLevel = 6;
    ud.nearIndex = 23;
    ud.farIndex = 19;
    ud.stageFarIndex = 3;
    ud.stageNearIndex = 2;
    ud.stageIndex = 5;
    ud.useWheelTimes = 8;
    ud.longAdd2 = 1;
    ud.longAdd4 = 2;
    ud.shortAdd2 = 3;
    ud.shortAdd4 = 4;
    // Listed out of order and with a negative cell on purpose, to test the order and the sign of
    // the written keys.
    ud.actorDict = {{13, 106}, {3, 204}, {2, 201}, {-1, 7}};
    return ud;
}

}  // namespace

TEST(UserDataJson, MembersAreWrittenInRecordOrderWithCellsAscending) {
    // ordered_json keeps the members in the order of the text. The plain json type sorts them by
    // name and would hide a wrong order.
    const auto json = nlohmann::ordered_json::parse(Played().GetJsonString());
    std::vector<std::string> names;
    for (const auto& [key, value] : json.items()) names.push_back(key);
    const std::vector<std::string> expected = {
        "gold",     "currentStage",  "longMaxLevel",   "shortMaxLevel", "nearIndex",
        "farIndex", "stageFarIndex", "stageNearIndex", "stageIndex",    "useWheelTimes",
        "longAdd2", "longAdd4",      "shortAdd2",      "shortAdd4",     "actorDict"};
    // Comparing the full list also catches a member that is missing, extra or renamed.
    EXPECT_EQ(names, expected);

    std::vector<std::string> cells;
    for (const auto& [key, value] : json["actorDict"].items()) cells.push_back(key);
    EXPECT_EQ(cells, (std::vector<std::string>{"-1", "2", "3", "13"}));  // numeric, not text, order
    EXPECT_EQ(json["actorDict"]["13"], 106);
    EXPECT_TRUE(json["currentStage"].is_number_integer());
    EXPECT_TRUE(json["gold"].is_number());
}

TEST(UserDataJson, NewRecordAndNewPlayerHaveTheStartingValues) {
    // The exact text is pinned, down to 0.0 for gold and {} for an empty board, so any change to a
    // default or to the format has to be made here as well.
    const std::string newRecord = UserData{}.GetJsonString();
    EXPECT_EQ(
        newRecord,
        R"({"gold":0.0,"currentStage":1,"longMaxLevel":1,"shortMaxLevel":1,"nearIndex":1,"farIndex":1,)"
        R"("stageFarIndex":1,"stageNearIndex":1,"stageIndex":0,"useWheelTimes":0,"longAdd2":0,"longAdd4":0,)"
        R"("shortAdd2":0,"shortAdd4":0,"actorDict":{}})");
    // A new player differs from a new record by one fighter, 101 on cell 3.
    const UserData player = UserData::NewPlayer();
    EXPECT_EQ(player.gold, 0.0);
    EXPECT_EQ(player.currentStage, 1);
    EXPECT_EQ(player.actorDict, (std::map<int32_t, int32_t>{{3, 101}}));
}

// A member absent from the text takes its default instead of failing the load, so a record that
// lacks some members still opens.
TEST(UserDataJson, MissingMembersKeepTheNewRecordValues) {
    const UserData fresh;
    {
        SCOPED_TRACE("empty object");
        ExpectSameRecord(UserData::GetUserData("{}"), fresh);
    }
    {
        SCOPED_TRACE("no stageIndex, no currentStage");
        // Starts from the defaults and changes only what the text contains; the comparison then
        // checks the absent members too.
        UserData expected = fresh;
        expected.gold = 7;
        expected.nearIndex = 4;
        expected.actorDict = {{13, 102}};
        ExpectSameRecord(UserData::GetUserData(R"({"gold": 7, "nearIndex": 4, "actorDict": {"13": 102}})"),
                         expected);
    }
    {
        SCOPED_TRACE("unknown members are ignored");
        ExpectSameRecord(UserData::GetUserData(R"({"version": "2", "currentStage": 1, "extra": [1]})"),
                         fresh);
    }
}

TEST(UserDataJson, RecordReadsBackExactlyWhateverTheGold) {
    // Values that expose a lossy number format: 0.1 has no exact binary form, 1e15 + 0.5 needs 17
    // significant digits, 9007199254740993.0 is 2^53 + 1 and already rounds to 2^53 as a double,
    // and 5e-324 is the smallest positive double.
    for (double gold : {0.0, 0.1, 2.0, 1234567.891011, 1e15 + 0.5, 9007199254740993.0, 1e300, 5e-324, -3.75,
                        std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(gold);
        UserData ud = Played();
        ud.gold = gold;
        ExpectSameRecord(UserData::GetUserData(ud.GetJsonString()), ud);
    }
    ExpectSameRecord(UserData::GetUserData(UserData::NewPlayer().GetJsonString()), UserData::NewPlayer());
}

// JSON has no notation for infinity or NaN, so a finite number must be written in their place or
// the record could not be read back. NaN has no nearest value and becomes 0.
TEST(UserDataJson, GoldThatIsNotFiniteIsSavedAsTheNearestFiniteValue) {
    struct Case {
        double gold;
        double saved;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::lowest()},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        // A fresh capture for each case, so an error logged by an earlier one cannot satisfy the
        // check.
        engine::LogCapture log;
        UserData ud;
        ud.gold = c.gold;
        EXPECT_EQ(UserData::GetUserData(ud.GetJsonString()).gold, c.saved);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "gold is not a finite number"));
    }
}

TEST(UserDataJson, DamagedTextThrowsUserDataError) {
    // Covers broken syntax, a root that is not an object, wrong member types, numbers outside
    // int32 such as 3000000000, and bad cell keys. In the last case "3" and "03" both mean cell 3,
    // and the duplicate is refused rather than one fighter silently replacing the other.
    const char* cases[] = {
        "",
        "not json",
        "{\"gold\": 1",
        "[]",
        "42",
        "null",
        R"({"gold": "5"})",
        R"({"gold": null})",
        R"({"currentStage": 1.5})",
        R"({"currentStage": 3000000000})",
        R"({"stageIndex": -2147483649})",
        R"({"farIndex": true})",
        R"({"actorDict": []})",
        R"({"actorDict": {"a": 101}})",
        R"({"actorDict": {"": 101}})",
        R"({"actorDict": {" 3": 101}})",
        R"({"actorDict": {"3.0": 101}})",
        R"({"actorDict": {"99999999999": 101}})",
        R"({"actorDict": {"3": "101"}})",
        R"({"actorDict": {"3": 101, "03": 102}})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // The type matters: an exception of the JSON library that escaped unconverted would fail
        // here, and a caller catching UserDataError would miss it.
        EXPECT_THROW(UserData::GetUserData(text), UserDataError);
    }
    // The message says what is wrong, for the log line of the caller.
    try {
        UserData::GetUserData(R"({"actorDict": {"a": 101}})");
        // Reached only when the call above did not throw.
        FAIL();
    } catch (const UserDataError& e) {
        EXPECT_NE(std::string(e.what()).find("actorDict key 'a'"), std::string::npos) << e.what();
    }
}

// Reading checks only that a number fits its type, so both ends of int32 pass, as do cell -5 and
// fighter -1. Whether a value makes sense in the game is left to RepairUserData.
TEST(UserDataJson, NegativeAndLargeIntegersWithinRangeAreKept) {
    const UserData ud = UserData::GetUserData(
        R"({"currentStage": 2147483647, "stageIndex": -2147483648, "actorDict": {"-5": 0, "2147483647": -1}})");
    EXPECT_EQ(ud.currentStage, 2147483647);
    EXPECT_EQ(ud.stageIndex, INT32_MIN);
    EXPECT_EQ(ud.actorDict, (std::map<int32_t, int32_t>{{-5, 0}, {2147483647, -1}}));
}
