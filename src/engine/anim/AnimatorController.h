// AnimatorController: the data of an Animator: states (each one clip), the default state and the
// transitions between states (by trigger, from one state or from any; or when a clip reaches an
// exit time). An asset kind (".controller.json" or ".json"), or inline in a template. Immutable once
// read, so several animators share one. Not a player: Animator plays it.
//
// JSON form:
//   {"defaultState": "idle",
//    "states": [{"name": "idle", "loop": true, "speed": 1, "tracks": [...], "events": [...],
//                "next": "idle"},     // optional: where a once-clip goes when it ends
//               ...],               // (each state is a clip: see AnimationClip.h)
//    "transitions": [{"from": "any", "to": "attack", "trigger": "attack", "canTransitionToSelf": true},
//                    {"from": "attack", "to": "idle", "exitTime": 1.0}]}
// "from" absent or "any": from every state. "exitTime" is the state's normalized time (1 = the end
// of one pass); with a trigger too, both must hold. The first state is the default when
// "defaultState" is absent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/AnimationClip.h"

namespace engine {

struct AnimatorState {
    std::string name;
    float speed = 1.0f;
    AnimationClip clip;
};

struct AnimatorTransition {
    int from = -1;     // state index; -1: any state
    int to = 0;        // state index
    int trigger = -1;  // trigger index; -1: none
    std::optional<float> exitTime;
    bool canTransitionToSelf = true;
};

class AnimatorController {
  public:
    // nullptr (with an error line naming `source`) when the JSON is not a controller; bad states
    // and transitions log warnings and are skipped.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& json,
                                                        const std::string& source);
    static std::shared_ptr<AnimatorController> FromText(std::string_view text, const std::string& source);

    // By asset path, cached: the installed loader (SetLoader), else the content package when one is
    // mounted, else the built-in resources. nullptr (logged) when missing.
    static std::shared_ptr<const AnimatorController> Load(std::string_view path);
    using Loader = std::function<std::shared_ptr<AnimatorController>(std::string_view path)>;
    static void SetLoader(Loader loader);
    static void ClearCache();

    const std::string& source() const { return sourcePath; }
    const std::vector<AnimatorState>& states() const { return stateList; }
    const std::vector<AnimatorTransition>& transitions() const { return transitionList; }
    const std::vector<std::string>& triggers() const { return triggerNames; }
    int defaultState() const { return defaultIndex; }
    // The smallest exit time of the transitions out of `state` (infinity when none has one): below it
    // no exit transition can be taken.
    float EarliestExit(int state) const { return earliestExits[static_cast<size_t>(state)]; }

    // -1 when absent.
    int FindState(std::string_view name) const;
    int FindTrigger(std::string_view name) const;

  private:
    std::string sourcePath;
    std::vector<AnimatorState> stateList;
    std::vector<AnimatorTransition> transitionList;
    std::vector<std::string> triggerNames;
    int defaultIndex = 0;
    std::vector<float> earliestExits;  // by state
};

template <class T>
struct AssetDecoder;

template <>
struct AssetDecoder<AnimatorController> {
    static std::shared_ptr<AnimatorController> Decode(std::vector<uint8_t>&& bytes, const std::string& path);
    // ".controller.json", ".json"
    static std::span<const std::string_view> Extensions();
};

}  // namespace engine
