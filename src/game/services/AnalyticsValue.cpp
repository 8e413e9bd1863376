/*
 * Stores event parameters as a vector of pairs and renders values in two ways: as typed JSON for a
 * whole parameter set and as plain text for keys and messages. Add relies on Contains, and that on
 * Find, a linear search that suits short lists.
 */
#include "game/services/AnalyticsValue.h"

#include <sstream>

AnalyticsParams::AnalyticsParams(std::initializer_list<std::pair<std::string, AnalyticsValue>> entries) {
    // A key repeated in the list keeps its first value, because Add refuses the later one.
    for (const auto& [key, value] : entries) Add(key, value);
}

bool AnalyticsParams::Add(const std::string& key, AnalyticsValue value) {
    if (Contains(key)) return false;
    items.emplace_back(key, std::move(value));
    return true;
}

bool AnalyticsParams::Contains(const std::string& key) const {
    return Find(key) != nullptr;
}

const AnalyticsValue* AnalyticsParams::Find(const std::string& key) const {
    // The pointer aims into the vector, so a later Add may invalidate it.
    for (const auto& [k, v] : items)
        if (k == key) return &v;
    return nullptr;
}

nlohmann::ordered_json AnalyticsValueJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

std::string AnalyticsParams::ToJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [k, v] : items) object[k] = AnalyticsValueJson(v);
    return object.dump();
}

std::string AnalyticsValueText(const AnalyticsValue& value) {
    struct Visitor {
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(float v) const {
            // Stream formatting keeps six significant digits and no trailing zeros: 0.5 gives
            // "0.5", where std::to_string would give "0.500000".
            std::ostringstream out;
            out << v;
            return out.str();
        }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}
