// Time: the frame clocks (game time scaled by timeScale that stands still
// while the game is paused or in the background, frame deltas, real time since
// start-up, frame count), plus the wall clock. Both underlying clocks can be
// replaced, so tests can move minutes or years in a millisecond.
// Game code reads these instead of any system clock. Main thread, except
// WallClock, which any thread may read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class Time {
  public:
    // Seconds of game time since start; constant within a frame.
    static float time();
    // Game-time seconds of this frame: unscaledDeltaTime × timeScale, 0 while paused.
    static float deltaTime();
    // Sum of unscaled deltas of the frames that ran while not paused.
    static float unscaledTime();
    // The frame step as given to the frame loop, paused or not.
    static float unscaledDeltaTime();
    // Real seconds since start-up (or since the monotonic clock was replaced),
    // read live from the monotonic clock.
    static double realtimeSinceStartup();
    // Frames begun so far; 0 before the first.
    static int frameCount();

    static float timeScale();
    // Negative values log an error and are ignored.
    static void SetTimeScale(float scale);

    // While paused the game clock stands still (the app pauses it when it
    // loses focus or goes to the background).
    static void SetPaused(bool paused);
    static bool IsPaused();

    // Replaces the monotonic clock (seconds, any origin); an empty function
    // restores the steady system clock. Real time restarts from 0 either way.
    static void SetMonotonicClock(std::function<double()> secondsSource);

    // Starts a frame with the given real step (the frame loop calls this).
    // A negative or non-finite step logs a warning and counts as 0.
    static void BeginFrame(float unscaledDelta);

    // Zero clocks, scale 1, not paused, system monotonic clock.
    static void ResetForTests();
};

// Current UTC time as seconds since 1970-01-01 (the Unix epoch).
class WallClock {
  public:
    static double NowUtcSeconds();
    // Whole seconds, rounded down.
    static int64_t NowUnixSeconds();
    // Replaces the source; an empty function restores the system clock.
    static void SetSource(std::function<double()> secondsSource);
};

// A clock that moves only when told to; its Source() can feed either clock
// above and stays valid after the ManualClock itself is gone.
class ManualClock {
  public:
    explicit ManualClock(double startSeconds = 0.0);
    double Now() const { return value->load(); }
    void Set(double seconds) { value->store(seconds); }
    void Advance(double seconds);
    std::function<double()> Source() const;

  private:
    std::shared_ptr<std::atomic<double>> value;
};

}  // namespace engine
