// AnalyticsValue / AnalyticsParams: the values of analytics events and user properties (32-bit
// integers, floats, booleans, texts) and an event's parameters, which keep their insertion order and
// refuse a repeated key.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

using AnalyticsValue = std::variant<int32_t, float, bool, std::string>;

class AnalyticsParams {
  public:
    AnalyticsParams() = default;
    AnalyticsParams(std::initializer_list<std::pair<std::string, AnalyticsValue>> entries);

    // False (and nothing added) when `key` is there already.
    bool Add(const std::string& key, AnalyticsValue value);
    bool Contains(const std::string& key) const;
    const AnalyticsValue* Find(const std::string& key) const;
    const std::vector<std::pair<std::string, AnalyticsValue>>& entries() const { return items; }
    size_t size() const { return items.size(); }

    // One JSON object, members in insertion order.
    std::string ToJson() const;

  private:
    std::vector<std::pair<std::string, AnalyticsValue>> items;
};

// The text form of a value (a key given as a value, log lines).
std::string AnalyticsValueText(const AnalyticsValue& value);
nlohmann::ordered_json AnalyticsValueJson(const AnalyticsValue& value);
