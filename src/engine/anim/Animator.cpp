/*
 * Runs a controller's state machine for each animator component. Enabling an animator restarts it
 * and adds it to one process-wide list; a single frame hook walks a copy of that list and calls
 * Advance on the entries still enabled. Advance takes a trigger transition, moves time while
 * firing the events it passes, writes the clip, then tries an exit transition. Event handlers run
 * in the middle of this and may switch state, disable or destroy the animator, which is why
 * FireEvents reports whether the caller may go on.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {

struct Registry {
    // Not owned, in the order of enabling: OnEnable adds, OnDisable and the destructor remove.
    std::vector<Animator*> live;
    // The walk's own copy, reused every frame. Plain pointers: one that goes away during the walk is
    // cleared here by its destructor, so the walk needs no weak reference (and no count bumped) each.
    std::vector<Animator*> snapshot;
    // True during the outermost AdvanceAll; a nested call sees it and leaves the snapshot alone.
    bool walking = false;
    bool hooked = false;
};

// Never torn down: an animator still in a scene when the program exits unregisters in its destructor.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

// Copies the settings only. The copy has no current state, set triggers or bindings, and is not
// registered until its own OnEnable runs.
Animator::Animator(const Animator& other)
    : Component(other), speed(other.speed), path(other.path), controllerData(other.controllerData) {}

Animator::~Animator() {
    auto& registry = TheRegistry();
    std::erase(registry.live, this);
    // Between walks the snapshot is empty, so there is nothing to clear.
    if (registry.walking)
        std::replace(registry.snapshot.begin(), registry.snapshot.end(), this,
                     static_cast<Animator*>(nullptr));
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controllerData = std::move(controller);
    // State and trigger indices are positions in one controller's lists, so they must be rebuilt
    // for the new one.
    Restart();
}

void Animator::SetTrigger(std::string_view trigger) {
    int index = controllerData ? controllerData->FindTrigger(trigger) : -1;
    if (index < 0) {
        Log::Warning(Owner() + ": no trigger named '" + std::string(trigger) + "'");
        return;
    }
    char& set = triggers[static_cast<size_t>(index)];
    // setTriggers must equal the number of non-zero entries, because TakeTriggerTransition gives
    // up early when it is 0. Setting a trigger twice counts once.
    if (!set) ++setTriggers;
    set = 1;
}

void Animator::ResetTrigger(std::string_view trigger) {
    int index = controllerData ? controllerData->FindTrigger(trigger) : -1;
    if (index >= 0 && triggers[static_cast<size_t>(index)]) {
        triggers[static_cast<size_t>(index)] = 0;
        --setTriggers;
    }
}

bool Animator::IsTriggerSet(std::string_view trigger) const {
    int index = controllerData ? controllerData->FindTrigger(trigger) : -1;
    return index >= 0 && triggers[static_cast<size_t>(index)] != 0;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    int index = controllerData ? controllerData->FindState(stateName) : -1;
    if (index < 0) {
        Log::Warning(Owner() + ": no state named '" + std::string(stateName) + "'");
        return;
    }
    float length = controllerData->states()[static_cast<size_t>(index)].clip.length;
    // Play at 0.5 on a 2 s clip starts at 1.0 s.
    Enter(index, std::clamp(normalizedTime, 0.0f, 1.0f) * length);
}

bool Animator::IsName(std::string_view stateName) const {
    return GetCurrentStateInfo().IsName(stateName);
}

AnimatorStateInfo Animator::GetCurrentStateInfo() const {
    AnimatorStateInfo info;
    if (!controllerData || current < 0) return info;
    const AnimatorState& state = controllerData->states()[static_cast<size_t>(current)];
    info.name = state.name;
    info.length = state.clip.length;
    info.loop = state.clip.loop;
    // A clip without length counts as finished, so an exit time of 1 is met at once and nothing is
    // divided by zero.
    float fraction = state.clip.length > 0.0f ? time / state.clip.length : 1.0f;
    // With one pass done and 0.5 s into a 2 s clip this gives 1.25.
    info.normalizedTime = static_cast<float>(passes) + fraction;
    return info;
}

void Animator::Awake() {
    // This only loads; the default state is entered by Restart in OnEnable.
    if (!controllerData && !path.empty()) {
        controllerData = AnimatorController::Load(path);
        if (!controllerData) Log::Error(Owner() + " has no controller: '" + path + "' did not load");
    }
}

void Animator::OnEnable() {
    Restart();
    auto& registry = TheRegistry();
    registry.live.push_back(this);
    if (!registry.hooked) {
        registry.hooked = true;
        Runtime::AddPermanentHook(FramePhase::Animators, [](float dt) { Animator::AdvanceAll(dt); });
    }
}

// A walk in progress may still hold this pointer in its copy; the isActiveAndEnabled check there
// skips it.
void Animator::OnDisable() {
    std::erase(TheRegistry().live, this);
}

// Sizes the per-state and per-trigger arrays to the controller, then enters the default state.
// Without a controller both stay empty and current is -1, which Advance treats as idle.
void Animator::Restart() {
    bindings.assign(controllerData ? controllerData->states().size() : 0, ClipBinding());
    // Room for every state's tracks now, so that entering a state for the first time allocates nothing.
    for (size_t i = 0; i < bindings.size(); ++i)
        bindings[i].Reserve(controllerData->states()[i].clip.tracks.size());
    triggers.assign(controllerData ? controllerData->triggers().size() : 0, 0);
    setTriggers = 0;
    current = -1;
    if (controllerData) Enter(controllerData->defaultState(), 0.0f);
}

void Animator::Enter(int state, float startTime) {
    current = state;
    time = startTime;
    passes = 0;
    // Events fire strictly after the cursor. Starting at 0 needs a cursor below 0 so that an event
    // at time 0 still fires; starting at 1.0 skips those at or before 1.0 for this pass.
    eventCursor = startTime > 0.0f ? startTime : -1.0f;
    // Bumped even when the state re-enters itself, so FireEvents can tell a restart from no
    // change.
    ++serial;
    entered = true;
}

bool Animator::TakeTriggerTransition() {
    if (setTriggers == 0) return false;  // most frames: nothing to take
    float normalized = GetCurrentStateInfo().normalizedTime;
    for (const auto& t : controllerData->transitions()) {
        // Transitions without a trigger are left to TakeExitTransition.
        if (t.trigger < 0 || !triggers[static_cast<size_t>(t.trigger)]) continue;
        if (t.from >= 0 && t.from != current) continue;
        if (t.to == current && !t.canTransitionToSelf) continue;
        if (t.exitTime && normalized < *t.exitTime) continue;
        // Consumed before entering; at most one transition is taken per call, so other set
        // triggers wait for a later frame.
        triggers[static_cast<size_t>(t.trigger)] = 0;
        --setTriggers;
        Enter(t.to, 0.0f);
        return true;
    }
    return false;
}

bool Animator::TakeExitTransition() {
    float normalized = GetCurrentStateInfo().normalizedTime;
    // Saves the scan on frames where no exit of this state can be due.
    if (normalized < controllerData->EarliestExit(current)) return false;
    for (const auto& t : controllerData->transitions()) {
        if (!t.exitTime || t.from != current) continue;
        if (normalized < *t.exitTime) continue;
        if (t.trigger >= 0) {
            if (!triggers[static_cast<size_t>(t.trigger)]) continue;
            triggers[static_cast<size_t>(t.trigger)] = 0;
            --setTriggers;
        }
        // The new state starts at 0: if a 1 s once-clip was stepped to 1.2, the extra 0.2 s is not
        // carried over.
        Enter(t.to, 0.0f);
        return true;
    }
    return false;
}

bool Animator::FireEvents(float from, float to) {
    const auto& events = controllerData->states()[static_cast<size_t>(current)].clip.events;
    // Most frames pass no event: look before taking the guards below.
    auto first = std::upper_bound(events.begin(), events.end(), from,
                                  [](float t, const AnimationEvent& e) { return t < e.time; });
    if (first == events.end() || first->time > to) return true;
    Ref<Animator> self(this);
    unsigned mine = serial;
    // Kept alive here: a handler may swap the controller out.
    std::shared_ptr<const AnimatorController> keep = controllerData;
    for (auto it = first; it != events.end(); ++it) {
        const AnimationEvent& e = *it;
        if (e.time > to) break;
        // Moved before the message goes out, so a handler that advances this animator does not get
        // the same event again in this pass.
        eventCursor = e.time;
        gameObject()->SendMessage(e.function);
        // IsAlive has to be asked first, as the other two checks read this object.
        if (!self.IsAlive() || !isActiveAndEnabled() || serial != mine) return false;
    }
    return true;
}

void Animator::Sample() {
    const auto& states = controllerData->states();
    // Play needs only a controller, so a state can be current before Restart has sized the
    // bindings.
    if (bindings.size() != states.size()) bindings.resize(states.size());
    const AnimationClip& clip = states[static_cast<size_t>(current)].clip;
    ClipBinding& binding = bindings[static_cast<size_t>(current)];
    // A state entered anew binds again unless the tree is still as it was bound.
    const bool fits = entered ? binding.StillFits(clip, *gameObject()) : binding.IsBoundTo(clip);
    entered = false;
    if (!fits) binding.Bind(clip, *gameObject(), [this] { return Owner(); });
    binding.Apply(time);
}

void Animator::Advance(float deltaTime) {
    if (!controllerData || current < 0 || gameObject() == nullptr) return;
    TakeTriggerTransition();
    // Looked up after the trigger transition, which may have changed current.
    const AnimatorState& state = controllerData->states()[static_cast<size_t>(current)];
    const float length = state.clip.length;
    float step = deltaTime * speed * state.speed;
    // Written as a negation so that NaN also becomes 0; a negative speed holds the clip instead of
    // rewinding it.
    if (!(step > 0.0f)) step = 0.0f;
    float target = time + step;
    // A looping clip of length 0 must not get in here, since subtracting 0 would never end the
    // loop.
    if (state.clip.loop && length > 0.0f) {
        // A 1 s loop at 0.9 stepped by 0.3 fires the events in (0.9, 1.0], wraps with passes at 1,
        // then fires those up to 0.2 below.
        while (target >= length) {
            if (!FireEvents(eventCursor, length)) return;
            target -= length;
            ++passes;
            eventCursor = -1.0f;
            time = 0.0f;
        }
        time = target;
    } else {
        time = std::min(target, length);
    }
    if (!FireEvents(eventCursor, time)) return;
    // Marks the stretch as done even if it held no event; max keeps the cursor from moving back.
    eventCursor = std::max(eventCursor, time);
    Sample();
    // The second Sample shows the new state's first frame in this same frame.
    if (TakeExitTransition()) Sample();
}

void Animator::AdvanceAll(float deltaTime) {
    auto& registry = TheRegistry();
    // A handler may advance animators itself (a tool, a test): the outer walk keeps its copy.
    if (registry.walking) {
        // References are needed here because a destructor clears entries in the registry's
        // snapshot, not in this local list.
        const std::vector<Ref<Animator>> inner(registry.live.begin(), registry.live.end());
        for (const Ref<Animator>& ref : inner) {
            Animator* animator = ref.Get();
            if (animator != nullptr && animator->isActiveAndEnabled() && !animator->IsDestroyPending())
                animator->Advance(deltaTime);
        }
        return;
    }
    registry.snapshot.assign(registry.live.begin(), registry.live.end());
    registry.walking = true;
    // By index: an animator's destructor clears its entry, it never resizes the copy.
    for (std::size_t i = 0; i < registry.snapshot.size(); ++i) {
        Animator* animator = registry.snapshot[i];
        if (animator != nullptr && animator->isActiveAndEnabled() && !animator->IsDestroyPending())
            animator->Advance(deltaTime);
    }
    registry.walking = false;
    // Clearing keeps the capacity, so the next frame can refill it without allocating.
    registry.snapshot.clear();
}

std::string Animator::Owner() const {
    return "Animator on " + (gameObject() != nullptr ? gameObject()->Path() : std::string("(detached)"));
}

}  // namespace engine
