/*
 * Holds the frame clock, which BeginFrame advances and the Time getters read, and a separate wall
 * clock behind a mutex. Game time is summed from the steps passed to BeginFrame, while real time
 * is read live as the distance from a stored origin. Either underlying source can be swapped for a
 * function, such as the one ManualClock::Source() returns.
 */
#include "engine/core/Time.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine {
namespace {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemUtcSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

struct FrameClock {
    float time = 0.0f;
    float deltaTime = 0.0f;
    float unscaledTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    int frameCount = 0;
    float timeScale = 1.0f;
    bool paused = false;
    std::function<double()> monotonic;  // empty: steady clock
    double origin = SteadySeconds();
};

FrameClock& Clock() {
    static FrameClock clock;
    return clock;
}

double ReadMonotonic() {
    auto& c = Clock();
    return c.monotonic ? c.monotonic() : SteadySeconds();
}

// The mutex guards the function object itself, which must not be copied while another thread
// assigns it.
struct WallSource {
    std::mutex mutex;
    std::function<double()> source;
};

WallSource& Wall() {
    static WallSource wall;
    return wall;
}

}  // namespace

float Time::time() {
    return Clock().time;
}
float Time::deltaTime() {
    return Clock().deltaTime;
}
float Time::unscaledTime() {
    return Clock().unscaledTime;
}
float Time::unscaledDeltaTime() {
    return Clock().unscaledDeltaTime;
}
double Time::realtimeSinceStartup() {
    return ReadMonotonic() - Clock().origin;
}
int Time::frameCount() {
    return Clock().frameCount;
}
float Time::timeScale() {
    return Clock().timeScale;
}

void Time::SetTimeScale(float scale) {
    // Written as a negated comparison so that NaN fails too. 0 is allowed: game time then stops
    // while unscaledTime goes on.
    if (!(scale >= 0.0f) || !std::isfinite(scale)) {
        Log::Error("Time: time scale must be a finite value of 0 or more, got " + std::to_string(scale));
        return;
    }
    Clock().timeScale = scale;
}

void Time::SetPaused(bool paused) {
    Clock().paused = paused;
}
bool Time::IsPaused() {
    return Clock().paused;
}

void Time::SetMonotonicClock(std::function<double()> secondsSource) {
    auto& c = Clock();
    c.monotonic = std::move(secondsSource);
    // Measured on the new clock, since readings of two clocks can't be compared. If it says 100
    // now and 103.5 later, realtimeSinceStartup() gives 0 and then 3.5.
    c.origin = ReadMonotonic();
}

void Time::BeginFrame(float unscaledDelta) {
    auto& c = Clock();
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0f) {
        Log::Warning("Time: frame step must be a finite value of 0 or more, got " +
                     std::to_string(unscaledDelta) + "; using 0");
        unscaledDelta = 0.0f;
    }
    // The frame count and the unscaled step advance while paused too; both time sums stay put.
    ++c.frameCount;
    c.unscaledDeltaTime = unscaledDelta;
    if (c.paused) {
        c.deltaTime = 0.0f;
        return;
    }
    // A step of 0.02 at scale 0.5 adds 0.01 to game time and 0.02 to unscaledTime.
    c.deltaTime = unscaledDelta * c.timeScale;
    c.time += c.deltaTime;
    c.unscaledTime += unscaledDelta;
}

MUSTER_REGISTER_RESET("Time", Engine, &Time::ResetForTests);

void Time::ResetForTests() {
    auto& c = Clock();
    c = FrameClock{};
    c.origin = SteadySeconds();
}

double WallClock::NowUtcSeconds() {
    auto& w = Wall();
    std::function<double()> source;
    {
        std::lock_guard lock(w.mutex);
        // Copied under the lock but called outside it, so a source that is slow or calls SetSource
        // itself can't block on this mutex.
        source = w.source;
    }
    return source ? source() : SystemUtcSeconds();
}

int64_t WallClock::NowUnixSeconds() {
    // A plain cast would round toward zero: -0.5 has to give -1, not 0.
    return static_cast<int64_t>(std::floor(NowUtcSeconds()));
}

void WallClock::SetSource(std::function<double()> secondsSource) {
    auto& w = Wall();
    std::lock_guard lock(w.mutex);
    w.source = std::move(secondsSource);
}

ManualClock::ManualClock(double startSeconds) : value(std::make_shared<std::atomic<double>>(startSeconds)) {}

void ManualClock::Advance(double seconds) {
    double current = value->load();
    // Retries with the freshly loaded value if another thread changed it in between, so advances
    // of 1 and 2 from 10 end at 13.
    while (!value->compare_exchange_weak(current, current + seconds)) {
    }
}

std::function<double()> ManualClock::Source() const {
    // The returned function shares ownership of the value instead of capturing this, so later Set
    // and Advance calls show through it.
    auto shared = value;
    return [shared] { return shared->load(); };
}

}  // namespace engine
