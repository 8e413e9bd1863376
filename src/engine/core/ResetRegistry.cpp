#include "engine/core/ResetRegistry.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace engine {
namespace {

struct Entry {
    const char* name;
    ResetPhase phase;
    ResetRegistry::ResetFn reset;
};

struct RegistryState {
    std::mutex mutex;
    std::vector<Entry> entries;  // in order of registration
};

// Built on first use: singletons register from static initialisers of other files too.
RegistryState& Registry() {
    static RegistryState state;
    return state;
}

bool Known(const std::vector<Entry>& entries, const char* name) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& e) { return std::strcmp(e.name, name) == 0; });
}

}  // namespace

bool ResetRegistry::Register(const char* name, ResetPhase phase, ResetFn reset) {
    RegistryState& s = Registry();
    std::lock_guard lock(s.mutex);
    if (!Known(s.entries, name)) s.entries.push_back({name, phase, reset});
    return true;
}

void ResetRegistry::RunAll() {
    std::vector<Entry> order;
    {
        RegistryState& s = Registry();
        std::lock_guard lock(s.mutex);
        order = s.entries;
    }
    // Created last, reset first: a later singleton may still reach the earlier ones while it stops.
    std::reverse(order.begin(), order.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& a, const Entry& b) { return a.phase < b.phase; });
    // Not under the lock: a reset may create (and so register) another singleton.
    for (const Entry& e : order) e.reset();
}

bool ResetRegistry::IsRegistered(const char* name) {
    RegistryState& s = Registry();
    std::lock_guard lock(s.mutex);
    return Known(s.entries, name);
}

std::vector<std::string> ResetRegistry::Names() {
    RegistryState& s = Registry();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> names;
    for (const Entry& e : s.entries) names.emplace_back(e.name);
    return names;
}

}  // namespace engine
