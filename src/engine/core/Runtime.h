// Runtime: drives one frame of the engine in a fixed order and is where the
// layers above hook in (input, tweens, animators, timers, rendering). Also
// focus and pause changes from the host, and the teardown and test reset.
//
// One frame (Tick):
//   1. Time advances by the step.      hooks Input (window and pointer events)
//   2. Start of components that became active since the last Start phase.
//   3. Update(dt), hierarchy order.
//   4. Tasks whose wait is over resume; the MainThreadDispatcher runs what
//      other threads posted;           hooks AfterUpdate (timers)
//   5.                                 hooks Tweens
//   6.                                 hooks Animators
//   7. LateUpdate(dt).
//   8. Deferred destruction; scene loads and unloads requested this frame;
//                                      hooks Render
// Hooks of one phase run in the order they were added, with the frame's game
// delta; a hook added or removed during a phase takes effect from the next one.
#pragma once

#include <functional>

namespace engine {

enum class FramePhase { Input = 0, AfterUpdate = 1, Tweens = 2, Animators = 3, Render = 4 };
const char* FramePhaseName(FramePhase phase);

class Runtime {
  public:
    using Hook = std::function<void(float deltaTime)>;

    // Runs one frame of `deltaSeconds` real time. Calling it from inside a
    // frame is a programming error (throws).
    static void Tick(float deltaSeconds);
    static bool InFrame();

    // Returns an id for RemoveHook. Hooks are removed by ResetForTests; a
    // service that keeps its own state across resets uses AddPermanentHook.
    static int AddHook(FramePhase phase, Hook hook);
    static int AddPermanentHook(FramePhase phase, Hook hook);
    static void RemoveHook(int id);

    // Focus and pause from the host: each change is delivered once to every
    // awake component of an active object (OnApplicationFocus /
    // OnApplicationPause); the game clock stands still while the app is
    // unfocused or paused.
    static void SetFocus(bool hasFocus);
    static bool HasFocus();
    static void SetPaused(bool paused);
    static bool IsPaused();

    // OnApplicationQuit to every awake component of an active object.
    static void Quit();
    // Unloads every scene, the persistent one included (OnDisable, OnDestroy),
    // without scene notifications; forgets the scene loader and subscribers.
    static void Shutdown();
    // Shutdown, then fresh clocks (game, monotonic and wall), no hooks but the
    // permanent ones, an empty dispatcher queue, focused and not paused.
    static void ResetForTests();
};

}  // namespace engine
