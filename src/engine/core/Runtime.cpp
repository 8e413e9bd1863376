/*
 * Runs a frame as a fixed sequence of hook phases and component passes, with one delta for the
 * whole frame. Hooks sit in one list per phase inside a single shared state, which also holds the
 * focus and pause flags and the mark that a frame is running. Focus and pause changes first update
 * the game clock and then reach the components.
 */
#include "engine/core/Runtime.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/core/detail/Lifecycle.h"
#include "engine/core/detail/ScratchVector.h"

namespace engine {
namespace {

struct HookEntry {
    int id = 0;
    FramePhase phase = FramePhase::Input;
    Runtime::Hook hook;
    bool permanent = false;
    bool removed = false;
};

// One slot per FramePhase value, since the value is the index: Render = 4 needs the fifth slot.
constexpr size_t kPhaseCount = 5;

struct RuntimeState {
    std::array<std::vector<std::shared_ptr<HookEntry>>, kPhaseCount> hooks;
    int nextHookId = 1;
    bool inFrame = false;
    bool focused = true;
    bool paused = false;
};

RuntimeState& State() {
    MUSTER_REGISTER_RESET("Runtime", Engine, &Runtime::ResetForTests);
    static RuntimeState state;
    return state;
}

void RunHooks(FramePhase phase, float deltaTime) {
    auto& list = State().hooks[static_cast<size_t>(phase)];
    if (list.empty()) return;
    // A hook may add or remove hooks, which would invalidate iterators into the live list. The
    // copy also keeps an entry alive while its own hook removes it.
    detail::ScratchVector<std::shared_ptr<HookEntry>> snapshot;
    snapshot->assign(list.begin(), list.end());
    for (auto& entry : *snapshot) {
        // An entry taken out earlier in this pass is still in the copy; its flag keeps it from
        // running.
        if (entry->removed || !entry->hook) continue;
        try {
            entry->hook(deltaTime);
        } catch (const std::exception& e) {
            Log::Error(std::string("Frame hook ") + FramePhaseName(phase) + " failed: " + e.what());
        }
    }
}

int AddHookEntry(FramePhase phase, Runtime::Hook hook, bool permanent) {
    auto entry = std::make_shared<HookEntry>();
    // Ids keep counting up across ResetForTests, so an old id cannot remove a hook added later.
    entry->id = State().nextHookId++;
    entry->phase = phase;
    entry->hook = std::move(hook);
    entry->permanent = permanent;
    State().hooks[static_cast<size_t>(phase)].push_back(entry);
    return entry->id;
}

void ApplyClockPause() {
    auto& s = State();
    // Either cause stops the clock: regaining focus while still paused gives !true || true, so it
    // stays stopped.
    Time::SetPaused(!s.focused || s.paused);
}

// The destructor clears the mark, so an exception leaving a pass does not make every later Tick
// throw.
struct FrameScope {
    FrameScope() { State().inFrame = true; }
    ~FrameScope() { State().inFrame = false; }
};

}  // namespace

const char* FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Input:
            return "Input";
        case FramePhase::AfterUpdate:
            return "AfterUpdate";
        case FramePhase::Tweens:
            return "Tweens";
        case FramePhase::Animators:
            return "Animators";
        case FramePhase::Render:
            return "Render";
    }
    return "?";
}

void Runtime::Tick(float deltaSeconds) {
    // Checked before the clock advances and before FrameScope exists; a nested scope would clear
    // the outer frame's mark when it ended.
    if (State().inFrame) throw std::logic_error("Runtime::Tick called from inside a frame");
    Time::BeginFrame(deltaSeconds);
    FrameScope frame;
    float dt = Time::deltaTime();
    RunHooks(FramePhase::Input, dt);
    detail::Lifecycle::RunStartPass();
    detail::Lifecycle::RunUpdatePass(dt);
    detail::RunTaskPass();
    MainThreadDispatcher::Get().Drain();
    RunHooks(FramePhase::AfterUpdate, dt);
    RunHooks(FramePhase::Tweens, dt);
    RunHooks(FramePhase::Animators, dt);
    detail::Lifecycle::RunLateUpdatePass(dt);
    detail::Lifecycle::ProcessDestroyQueue();
    SceneManager::ProcessPendingRequests();
    RunHooks(FramePhase::Render, dt);
}

bool Runtime::InFrame() {
    return State().inFrame;
}

int Runtime::AddHook(FramePhase phase, Hook hook) {
    return AddHookEntry(phase, std::move(hook), false);
}

int Runtime::AddPermanentHook(FramePhase phase, Hook hook) {
    return AddHookEntry(phase, std::move(hook), true);
}

void Runtime::RemoveHook(int id) {
    for (auto& list : State().hooks) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->removed = true;
                list.erase(it);
                return;
            }
        }
    }
}

void Runtime::SetFocus(bool hasFocus) {
    auto& s = State();
    if (s.focused == hasFocus) return;
    s.focused = hasFocus;
    // The clock changes before the broadcast, so callbacks run with the new pause state already
    // applied.
    ApplyClockPause();
    detail::Lifecycle::BroadcastFocus(hasFocus);
}

bool Runtime::HasFocus() {
    return State().focused;
}

void Runtime::SetPaused(bool paused) {
    auto& s = State();
    if (s.paused == paused) return;
    s.paused = paused;
    ApplyClockPause();
    detail::Lifecycle::BroadcastPause(paused);
}

bool Runtime::IsPaused() {
    return State().paused;
}

void Runtime::Quit() {
    detail::Lifecycle::BroadcastQuit();
}

void Runtime::Shutdown() {
    SceneManager::ResetForTests();
}

void Runtime::ResetForTests() {
    auto& s = State();
    // Scenes are torn down first, so ordinary hooks that their callbacks add on the way out are
    // still dropped by the loop below.
    Shutdown();
    detail::Lifecycle::ResetForTests();
    for (auto& list : s.hooks) {
        std::vector<std::shared_ptr<HookEntry>> kept;
        for (auto& entry : list) {
            if (entry->permanent) {
                kept.push_back(entry);
            } else {
                // If the reset is called from within a hook, RunHooks still holds its copy of the
                // list; the flag stops the dropped hooks in it.
                entry->removed = true;
            }
        }
        list = std::move(kept);
    }
    Time::ResetForTests();
    WallClock::SetSource(nullptr);
    MainThreadDispatcher::Get().Clear();
    s.focused = true;
    s.paused = false;
}

}  // namespace engine
