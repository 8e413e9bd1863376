/*
 * Turns a name into a newly owned strategy object, or null, and lists the three names it accepts.
 */
#include "game/sim/SimProfile.h"

std::unique_ptr<SimProfile> MakeSimProfile(const std::string& name) {
    if (name == "greedy") return std::make_unique<GreedyProfile>();
    if (name == "ads") return std::make_unique<AdsProfile>();
    if (name == "idle") return std::make_unique<IdleProfile>();
    return nullptr;
}

std::vector<std::string> SimProfileNames() {
    return {"greedy", "ads", "idle"};
}
