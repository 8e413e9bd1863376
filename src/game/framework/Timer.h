// Timer: delayed, repeated and next-pass calls on the game clock (seconds since start, constant within a
// frame). All state is class-wide; call the operations from anywhere on the main thread. The pass runs
// once per frame after Update, from a "TimerNode" object created by the first scheduling and kept across
// scene loads. Records are pooled; tags are never reused. Not for real-time waits (use a Task).
//
// Callbacks are Action<> (see Action.h): Action<>(this, &Page::Tick), Action<>::Bind(this, [..] {..}) or a
// free function. They must not be empty and must not throw: an exception leaves the pass for that frame
// (logged by the frame loop) after the failing timer has been counted; the next frame's pass runs as usual.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/framework/Action.h"

class TimerTask {
  public:
    int32_t tag = 0;
    // Interval in seconds.
    float life = 0.0f;
    // Game-clock time at or after which it fires next.
    float expirationTime = 0.0f;
    // Firings left: 1 means the next is the last; 0 or less means without end.
    int64_t count = 0;
    Action<> func;

    // A detached copy of every field.
    TimerTask Clone() const { return *this; }
    // Next expiry counted from now.
    void Reset();
    // Lets go of the callback before the record waits in the pool.
    void Destory() { func = Action<>(); }
};

class Timer : public engine::Component {
    MUSTER_COMPONENT(Timer)

  public:
    // Every `interval` seconds, `times` times (0: without end); with `immediate` the first firing
    // happens inside this call. Returns the timer's tag (the first is 1001).
    static int32_t SetInterval(float interval, Action<> func, bool immediate = false, int32_t times = 0);
    static int32_t SetTimeout(float delay, Action<> func) {
        return SetInterval(delay, std::move(func), false, 1);
    }
    // Once in the next pass; repeated requests for the same callback before it ran make one call.
    static void CallerLate(Action<> func);

    // A detached copy of the first active timer with that tag / callback.
    static std::optional<TimerTask> GetTimer(int32_t tag);
    static std::optional<TimerTask> GetTimer(const Action<>& func);

    // Cancels the first timer with the tag.
    static void ClearTimer(int32_t tag);
    // Cancels every timer with that callback (same owner and handler).
    static void ClearTimer(const Action<>& func);
    // Cancels every timer whose callback's owner is of target's class (a nested class counts as the
    // class it is declared in); callbacks without an owner never match.
    template <class T>
    requires(!std::is_arithmetic_v<T>) static void ClearTimer(const T* target) {
        if (target != nullptr) ClearTimerOfClass(OwnerClassName(*target));
    }
    template <class T>
    static void ClearTimer(const engine::Ref<T>& target) {
        ClearTimer(static_cast<const T*>(target.Get()));
    }
    static void ClearTimerOfClass(std::string_view className);
    static void ClearTimers();

    // The per-frame pass.
    static void TimeElapse();

    // Queries for tools and tests.
    static int ActiveTimerCount();
    static int FreeRecordCount();
    static bool IsLatePending(const Action<>& func);

    // Fresh state: no timers, an empty pool, tags from 1001 again, no ticking object (test harness only).
    static void ResetForTests();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static void Init();
    static std::unique_ptr<TimerTask> GetFreeTimerTask();
    static void ReturnToPool(std::unique_ptr<TimerTask> task);
    static void LeaveLateChannel(const Action<>& func);
    static void CancelAt(size_t index);

    struct State {
        std::vector<std::unique_ptr<TimerTask>> m_activeTaskCls;
        std::deque<std::unique_ptr<TimerTask>> m_freeTaskCls;
        std::vector<Action<>> lateChannel;
        int32_t m_tagCount = 1000;
        bool m_inited = false;
        engine::Ref<engine::GameObject> node;
    };
    static State& S();

    int hookId = 0;
};
