// An analytics platform that keeps every event and user property it is given, for tests that check
// what the game reports. Install with VelkController::platform = std::make_shared<RecordingAnalytics>().
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/services/VelkPlatformBase.h"

class RecordingAnalytics : public VelkPlatformBase {
  public:
    struct Sent {
        std::string name;
        nlohmann::ordered_json params;
    };
    std::vector<Sent> events;
    std::vector<nlohmann::ordered_json> properties;

    void OnNewEvent(const std::string& eventId, const std::string& jsonProperties) override {
        events.push_back({eventId, nlohmann::ordered_json::parse(jsonProperties)});
    }
    void FlushCurrentUserInfo(const std::string& json) override {
        properties.push_back(nlohmann::ordered_json::parse(json));
    }

    // Names of the events sent, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.name);
        return names;
    }
    // The events of that name, in order.
    std::vector<Sent> Named(const std::string& name) const {
        std::vector<Sent> found;
        for (const auto& e : events)
            if (e.name == name) found.push_back(e);
        return found;
    }
};
