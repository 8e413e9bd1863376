// Animator: plays an AnimatorController on its object: the current state's clip advances in the
// Runtime's Animators phase with the game delta, triggers switch states, and the clip's events
// reach the object's components as OnMessage(function). Not a tween: for one-off moves use Tweens.
//
// Per frame, while active and enabled: (1) the first trigger transition that matches the current
// state and a set trigger fires, consuming the trigger (a trigger no transition takes stays set
// until it is, or until ResetTrigger); (2) time advances; each event fires exactly once per pass
// through its time, also when one step jumps over it or wraps a loop several times; (3) the clip
// is written at the new time (a once-clip holds its last frame); (4) an exit-time transition whose
// time is reached switches state. Disabled or inactive: nothing advances and no event fires; on
// enabling again it restarts in the default state with no trigger set.
//
// Template fields: "controller": an asset path or an inline controller object (AnimatorController.h);
// "speed": number; "enabled": bool.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace engine {

struct AnimatorStateInfo {
    std::string_view name;  // valid while the controller lives
    float normalizedTime =
        0.0f;             // passes done plus the fraction of this one (1.5: halfway through the second)
    float length = 0.0f;  // seconds of one pass
    bool loop = false;
    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

class Animator : public Component {
    MUSTER_COMPONENT(Animator)

  public:
    Animator() = default;
    Animator(const Animator& other);
    ~Animator() override;

    // Restarts in the default state. nullptr leaves the animator idle.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controllerData.get(); }
    // The asset path read from a template; loaded (AnimatorController::Load) at Awake when no
    // controller was given directly.
    const std::string& controllerPath() const { return path; }
    void SetControllerPath(std::string assetPath) { path = std::move(assetPath); }

    // An unknown trigger logs a warning and does nothing.
    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);
    bool IsTriggerSet(std::string_view trigger) const;

    // Switches to a state now, at normalizedTime of its first pass; an unknown name logs a warning.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    bool IsName(std::string_view stateName) const;
    AnimatorStateInfo GetCurrentStateInfo() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const {
        (void)layer;
        return GetCurrentStateInfo();
    }

    float speed = 1.0f;

    // One frame of this animator (the Animators phase calls it for every animator that is active and
    // enabled); public for tools and benchmarks.
    void Advance(float deltaTime);
    // Advances every active and enabled animator, in the order they were enabled.
    static void AdvanceAll(float deltaTime);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Restart();
    void Enter(int state, float time);
    bool TakeTriggerTransition();
    bool TakeExitTransition();
    // Fires events with times in (from, to]; false when the animator changed state, was disabled or
    // destroyed by a handler (the caller stops).
    bool FireEvents(float from, float to);
    void Sample();
    std::string Owner() const;

    std::string path;
    std::shared_ptr<const AnimatorController> controllerData;
    // One binding per state, kept across state changes: a fighter switches state many times a battle.
    std::vector<ClipBinding> bindings;
    bool entered = false;        // the state was entered since its binding was last checked
    std::vector<char> triggers;  // by trigger index
    int setTriggers = 0;         // how many of them are set
    int current = -1;
    float time = 0.0f;          // seconds into the current pass
    int passes = 0;             // whole passes done in this state
    float eventCursor = -1.0f;  // events up to this time already fired in this pass
    unsigned serial = 0;        // bumps on every state change
};

}  // namespace engine
