/*
 * Builds controllers from JSON and hands them out by path from a process-wide cache. Text goes
 * through FromText to FromJson, which turns state and trigger names into indices so that playing
 * needs no name lookups for transitions. Load asks the cache first, then an installed loader or
 * the asset system, whose decoder at the end leads back to FromText. Cached controllers are shared
 * as const, so a reader can keep its pointer after the cache is emptied.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <limits>

#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct Cache {
    AnimatorController::Loader loader;
    // The transparent comparator lets Load search with a string_view without building a string.
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> byPath;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

// Works in a fixed order: states first, since the default state, transitions and "next" links all
// refer to them by name; then the transitions; then the table of earliest exits, which needs the
// complete transition list. A bad entry is dropped, while having no usable state at all fails the
// whole controller.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& json,
                                                                 const std::string& source) {
    if (!json.is_object() || !json.contains("states") || !json["states"].is_array()) {
        Log::Error("Animator controller " + source + " needs an object with a \"states\" array");
        return nullptr;
    }
    auto controller = std::make_shared<AnimatorController>();
    controller->sourcePath = source;
    std::vector<std::pair<int, std::string>> nextOf;  // once-states with a "next"
    for (const auto& s : json["states"]) {
        // Members may only be searched in an object, so anything else takes the end iterator and
        // is rejected below.
        auto name = s.is_object() ? s.find("name") : s.end();
        if (!s.is_object() || name == s.end() || !name->is_string() || name->get<std::string>().empty()) {
            Log::Warning("Animator controller " + source + ": a state without a \"name\" was skipped");
            continue;
        }
        // FindState returns the first match, so a second state of the same name could never be
        // reached by name.
        if (controller->FindState(name->get<std::string>()) >= 0) {
            Log::Warning("Animator controller " + source + ": state '" + name->get<std::string>() +
                         "' is defined twice; the second was skipped");
            continue;
        }
        // The clip's fields sit in the state object itself, next to "name" and "speed".
        auto clip = AnimationClip::FromJson(s, "animator controller " + source);
        if (!clip) continue;
        AnimatorState state;
        state.name = name->get<std::string>();
        state.clip = std::move(*clip);
        if (auto speed = s.find("speed"); speed != s.end() && speed->is_number())
            state.speed = speed->get<float>();
        // The target may be a state further down the array, so only its name is kept for now. The
        // current list size is the index this state gets from the push_back below.
        if (auto next = s.find("next"); next != s.end() && next->is_string())
            nextOf.emplace_back(static_cast<int>(controller->stateList.size()), next->get<std::string>());
        controller->stateList.push_back(std::move(state));
    }
    if (controller->stateList.empty()) {
        Log::Error("Animator controller " + source + " has no usable state");
        return nullptr;
    }
    if (auto def = json.find("defaultState"); def != json.end()) {
        // A value that is not a string is handled like an unknown name: a warning, and index 0
        // stays the default.
        int index = def->is_string() ? controller->FindState(def->get<std::string>()) : -1;
        if (index < 0) {
            Log::Warning("Animator controller " + source +
                         ": \"defaultState\" names no state; the first is used");
        } else {
            controller->defaultIndex = index;
        }
    }
    // Gives the fallback when the key is absent and nullopt when it is present but names no state.
    // "from" passes -1, which means any state; "to" passes -2, which the caller rejects as
    // negative. "any" is special only for "from"; as a "to" it is looked up like an ordinary name.
    auto stateIndex = [&](const nlohmann::json& t, const char* key, int fallback) -> std::optional<int> {
        auto it = t.find(key);
        if (it == t.end()) return fallback;
        if (!it->is_string()) return std::nullopt;
        if (it->get<std::string>() == "any" && fallback == -1) return -1;
        int index = controller->FindState(it->get<std::string>());
        return index >= 0 ? std::optional<int>(index) : std::nullopt;
    };
    // Triggers are not declared in the JSON: the first transition that uses a name adds it, and
    // later ones share its index.
    auto triggerIndex = [&](const std::string& name) {
        int index = controller->FindTrigger(name);
        if (index >= 0) return index;
        controller->triggerNames.push_back(name);
        return static_cast<int>(controller->triggerNames.size()) - 1;
    };
    if (auto list = json.find("transitions"); list != json.end()) {
        // A "transitions" value that is not an array is replaced by an empty one, so nothing is
        // read from it.
        for (const auto& t : list->is_array() ? *list : nlohmann::json::array()) {
            if (!t.is_object()) continue;
            auto from = stateIndex(t, "from", -1);
            auto to = stateIndex(t, "to", -2);
            auto trigger = t.find("trigger");
            auto exit = t.find("exitTime");
            bool hasTrigger =
                trigger != t.end() && trigger->is_string() && !trigger->get<std::string>().empty();
            bool hasExit = exit != t.end() && exit->is_number();
            if (!from || !to || *to < 0 || (!hasTrigger && !hasExit)) {
                Log::Warning(
                    "Animator controller " + source + ": transition " + t.dump() +
                    " needs known \"from\"/\"to\" states and a \"trigger\" or an \"exitTime\"; skipped");
                continue;
            }
            AnimatorTransition transition;
            transition.from = *from;
            transition.to = *to;
            // Reached only once the transition is accepted, so a skipped one leaves no trigger
            // name behind.
            if (hasTrigger) transition.trigger = triggerIndex(trigger->get<std::string>());
            if (hasExit) transition.exitTime = exit->get<float>();
            if (auto self = t.find("canTransitionToSelf"); self != t.end() && self->is_boolean())
                transition.canTransitionToSelf = self->get<bool>();
            controller->transitionList.push_back(transition);
        }
    }
    // Links are added after the listed transitions. TakeExitTransition takes the first match in
    // list order, so a listed exit that is also due wins over "next".
    for (auto& [from, next] : nextOf) {
        int to = controller->FindState(next);
        if (to < 0) {
            Log::Warning("Animator controller " + source + ": state '" + controller->stateList[from].name +
                         "' goes \"next\" to '" + next + "', which is no state");
            continue;
        }
        AnimatorTransition transition;
        transition.from = from;
        transition.to = to;
        // 1 is the end of the first pass.
        transition.exitTime = 1.0f;
        controller->transitionList.push_back(transition);
    }
    // Infinity means no exit, so the comparison in TakeExitTransition holds it back at any finite
    // time. Exits at 0.5 and 1.0 from one state give 0.5.
    controller->earliestExits.assign(controller->stateList.size(), std::numeric_limits<float>::infinity());
    // Transitions from any state have from at -1, which has no row in this table.
    for (const auto& t : controller->transitionList)
        if (t.exitTime && t.from >= 0) {
            float& earliest = controller->earliestExits[static_cast<size_t>(t.from)];
            earliest = std::min(earliest, *t.exitTime);
        }
    return controller;
}

std::shared_ptr<AnimatorController> AnimatorController::FromText(std::string_view text,
                                                                 const std::string& source) {
    // With exceptions turned off, a syntax error comes back as a discarded value instead of being
    // thrown.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        Log::Error("Animator controller " + source + " is not valid JSON");
        return nullptr;
    }
    return FromJson(json, source);
}

// A linear search; the index stays valid for the controller's life because the lists are not
// changed after FromJson.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < stateList.size(); ++i)
        if (stateList[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindTrigger(std::string_view name) const {
    for (size_t i = 0; i < triggerNames.size(); ++i)
        if (triggerNames[i] == name) return static_cast<int>(i);
    return -1;
}

// Only successes are cached, so a path that failed is tried again, and logged again, on the next
// call.
std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path) {
    auto& cache = TheCache();
    if (auto it = cache.byPath.find(path); it != cache.byPath.end()) return it->second;
    std::shared_ptr<AnimatorController> loaded;
    // An installed loader is the only source: if it returns null, neither the package nor the
    // built-in resources are tried.
    if (cache.loader) {
        loaded = cache.loader(path);
    } else if (Assets::IsPackageMounted()) {
        loaded = Assets::LoadFromPackage<AnimatorController>(path);
    }
    // Also reached when a package is mounted but did not yield the controller.
    if (!loaded && !cache.loader) loaded = Assets::LoadBuiltin<AnimatorController>(path);
    if (!loaded) {
        Log::Error("Animator controller '" + std::string(path) + "' could not be loaded");
        return nullptr;
    }
    cache.byPath.emplace(std::string(path), loaded);
    return loaded;
}

// Entries from the previous source are dropped so that they cannot hide what the new loader would
// return. An empty loader brings back the package and built-in lookup.
void AnimatorController::SetLoader(Loader loader) {
    TheCache().loader = std::move(loader);
    TheCache().byPath.clear();
}

// Animators keep the controllers they already hold; the next Load of a path builds a separate
// object.
void AnimatorController::ClearCache() {
    TheCache().byPath.clear();
}

std::shared_ptr<AnimatorController> AssetDecoder<AnimatorController>::Decode(std::vector<uint8_t>&& bytes,
                                                                             const std::string& path) {
    // The view only borrows the bytes, which is enough because the parsed JSON holds its own
    // copies of the strings.
    return AnimatorController::FromText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
}

std::span<const std::string_view> AssetDecoder<AnimatorController>::Extensions() {
    // Static, so the returned span stays valid after the call.
    static constexpr std::string_view kExtensions[] = {".controller.json", ".json"};
    return kExtensions;
}

}  // namespace engine
