/*
 * Writes the player record as JSON text and reads it back. kIntMembers drives both directions, so
 * the names and order of the 32-bit members are kept in one place; gold and actorDict are handled
 * separately. Reading checks each known member's type and range, and problems found there leave
 * through Damaged as a UserDataError.
 */
#include "game/data/UserData.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

struct IntMember {
    const char* name;
    int32_t UserData::*member;
};

// The 32-bit members in record order (gold comes before them, actorDict after).
constexpr IntMember kIntMembers[] = {
    {"currentStage", &UserData::currentStage},
    {"longMaxLevel", &UserData::longMaxLevel},
    {"shortMaxLevel", &UserData::shortMaxLevel},
    {"nearIndex", &UserData::nearIndex},
    {"farIndex", &UserData::farIndex},
    {"stageFarIndex", &UserData::stageFarIndex},
    {"stageNearIndex", &UserData::stageNearIndex},
    {"stageIndex", &UserData::stageIndex},
    {"useWheelTimes", &UserData::useWheelTimes},
    {"longAdd2", &UserData::longAdd2},
    {"longAdd4", &UserData::longAdd4},
    {"shortAdd2", &UserData::shortAdd2},
    {"shortAdd4", &UserData::shortAdd4},
};

[[noreturn]] void Damaged(const std::string& problem) {
    throw UserDataError("USER_DATA record: " + problem);
}

// The unsigned test has to come first, because the library's integer test is also true for
// unsigned values. 2147483648 is out of range and 3.0 is a floating-point number; both fall
// through to Damaged.
int32_t ToInt32(const OrderedJson& value, const std::string& what) {
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(v);
    } else if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(v);
    }
    Damaged(what + " is not a 32-bit integer: " + value.dump());
}

int32_t CellKey(const std::string& key) {
    int32_t cell = 0;
    const char* first = key.data();
    const char* last = key.data() + key.size();
    const auto result = std::from_chars(first, last, cell, 10);
    // The whole key must be consumed, so "3x", " 3" and "+3" are refused, while "03" is accepted
    // as 3.
    if (key.empty() || result.ec != std::errc() || result.ptr != last) {
        Damaged("actorDict key '" + key + "' is not a decimal 32-bit integer");
    }
    return cell;
}

}  // namespace

std::string UserData::GetJsonString() const {
    double storedGold = gold;
    // The JSON library writes a non-finite number as null, which GetUserData would refuse as
    // damaged.
    if (!std::isfinite(storedGold)) {
        engine::Log::Error("UserData: gold is not a finite number; saving the nearest finite value");
        storedGold = std::isnan(storedGold) ? 0.0
                     : storedGold > 0       ? std::numeric_limits<double>::max()
                                            : std::numeric_limits<double>::lowest();
    }
    OrderedJson json = OrderedJson::object();
    json["gold"] = storedGold;
    for (const IntMember& m : kIntMembers) json[m.name] = this->*m.member;
    OrderedJson cells = OrderedJson::object();
    // The map is sorted by number, so cell 2 is written before cell 10, and the ordered JSON type
    // keeps that order.
    for (const auto& [cell, id] : actorDict) cells[std::to_string(cell)] = id;
    json["actorDict"] = std::move(cells);
    return json.dump();
}

UserData UserData::GetUserData(const std::string& str) {
    OrderedJson json;
    // Catching the library's base exception also covers a number too large for a double, such as
    // 1e999, which is not a syntax error.
    try {
        json = OrderedJson::parse(str);
    } catch (const nlohmann::json::exception& e) {
        Damaged(std::string("not JSON: ") + e.what());
    }
    if (!json.is_object()) Damaged("not a JSON object");

    // Starts from the defaults, so a record saved without some member still loads and that member
    // keeps its initial value.
    UserData ud;
    if (auto it = json.find("gold"); it != json.end()) {
        if (!it->is_number()) Damaged("gold is not a number: " + it->dump());
        ud.gold = it->get<double>();
    }
    for (const IntMember& m : kIntMembers) {
        if (auto it = json.find(m.name); it != json.end()) ud.*m.member = ToInt32(*it, m.name);
    }
    if (auto it = json.find("actorDict"); it != json.end()) {
        if (!it->is_object()) Damaged("actorDict is not a JSON object: " + it->dump());
        for (const auto& [key, value] : it->items()) {
            const int32_t cell = CellKey(key);
            const int32_t id = ToInt32(value, "actorDict cell " + key);
            // Two spellings of one cell, such as "3" and "03", are different JSON names but the
            // same key here.
            if (!ud.actorDict.emplace(cell, id).second) Damaged("actorDict names cell " + key + " twice");
        }
    }
    return ud;
}

UserData UserData::NewPlayer() {
    UserData ud;
    ud.gold = 0;
    // currentStage and the price counters keep their initial value of 1 from the class.
    ud.actorDict[3] = 101;
    return ud;
}
