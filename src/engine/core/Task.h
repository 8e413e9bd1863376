// Task: a C++20 coroutine owned by a component and resumed by the frame loop.
// Start one with component.StartTask(MyCoroutine()); inside it await
//   co_await NextFrame();                  the next frame's task pass
//   co_await WaitSeconds(s);               s seconds of game time (stands still while paused)
//   co_await WaitRealSeconds(s);           s seconds of real time
//   WaitUntil ready([] { return ...; }); co_await ready;   checked once per task pass (named: see below)
//   co_await operation;                    a std::shared_ptr<AsyncOperation> (or derived) is done
//   co_await OtherTask();                  runs a nested task to its end
// Every wait resumes in a later frame than the one it began in, during that
// frame's task pass (after Update). A task is destroyed (its frame freed,
// never resumed) when stopped, when its owner's object is deactivated or when
// the owner is destroyed; from the Destroy() call on it is not resumed. An exception leaving a task is logged
// as an error and ends it. Awaiting anything else does not compile. Not for work on other threads: post that
// to the MainThreadDispatcher.
#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/AsyncOperation.h"

namespace engine {

class Component;
using TaskId = uint64_t;

struct NextFrame {};

struct WaitSeconds {
    explicit WaitSeconds(float seconds) : seconds(seconds) {}
    float seconds;
};

struct WaitRealSeconds {
    explicit WaitRealSeconds(double seconds) : seconds(seconds) {}
    double seconds;
};

struct WaitUntil {
    template <class Condition>
    requires std::is_invocable_r_v<bool, Condition&>
    explicit WaitUntil(Condition&& condition) : condition(std::forward<Condition>(condition)) {}
    std::function<bool()> condition;
};

namespace detail {
class TaskRunner;
struct WaitAwaiter;
struct ChildAwaiter;
struct FinalAwaiter;

// What a suspended task waits for.
struct WaitCondition {
    enum class Kind { Frame, GameTime, RealTime, Operation, Predicate };
    Kind kind = Kind::Frame;
    int sinceFrame = 0;  // resumes only in a later frame
    double until = 0.0;
    std::shared_ptr<AsyncOperation> operation;
    std::function<bool()> predicate;
};
}  // namespace detail

class [[nodiscard]] Task {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle(other.handle) { other.handle = {}; }
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool IsValid() const { return static_cast<bool>(handle); }
    bool IsDone() const { return handle && handle.done(); }

  private:
    explicit Task(Handle handle) : handle(handle) {}

    friend class detail::TaskRunner;
    friend struct detail::ChildAwaiter;

    Handle handle;
};

namespace detail {

struct WaitAwaiter {
    Task::promise_type* promise;
    WaitCondition condition;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}
};

struct ChildAwaiter {
    Task child;

    bool await_ready() const noexcept { return !child.IsValid(); }
    std::coroutine_handle<> await_suspend(Task::Handle parent);
    void await_resume();
};

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Task::Handle finished) noexcept;
    void await_resume() const noexcept {}
};

}  // namespace detail

struct Task::promise_type {
    detail::TaskRunner* runner = nullptr;
    std::coroutine_handle<> continuation;  // the awaiting parent of a nested task
    std::exception_ptr exception;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    detail::FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    detail::WaitAwaiter await_transform(NextFrame);
    detail::WaitAwaiter await_transform(WaitSeconds wait);
    detail::WaitAwaiter await_transform(WaitRealSeconds wait);
    // g++ 12 destroys a temporary in a co_await operand twice, which releases a condition's captures
    // twice: name the condition first (WaitUntil ready(...); co_await ready;). The temporary form does
    // not compile.
    detail::WaitAwaiter await_transform(const WaitUntil& wait);
    detail::WaitAwaiter await_transform(WaitUntil&& wait) = delete;
    detail::WaitAwaiter await_transform(std::shared_ptr<AsyncOperation> operation);
    template <class Operation>
    requires(std::derived_from<Operation, AsyncOperation> &&
             !std::same_as<Operation, AsyncOperation>) detail::WaitAwaiter
        await_transform(std::shared_ptr<Operation> operation) {
        return await_transform(std::shared_ptr<AsyncOperation>(std::move(operation)));
    }
    detail::ChildAwaiter await_transform(Task&& child) { return detail::ChildAwaiter{std::move(child)}; }
};

namespace detail {

// One started task: the root coroutine and what its innermost coroutine waits
// for. Owned by the component that started it.
class TaskRunner {
  public:
    TaskRunner(Component& owner, Task task, TaskId id);
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    void Suspend(std::coroutine_handle<> innermost, WaitCondition condition);
    // Resumes the innermost coroutine; afterwards finishes the runner (through
    // its owner) if the task ended or was stopped meanwhile.
    static void Step(TaskRunner& runner);
    // Ends the task through its owner (frees this runner).
    static void End(TaskRunner& runner);

    Component& owner;
    const TaskId id;
    Task root;
    std::coroutine_handle<> current;
    WaitCondition wait;
    bool running = false;
    bool stopRequested = false;
    bool orphaned = false;  // its owner died while it was running
};

// Resumes every task whose wait is over (the frame loop's task pass).
void RunTaskPass();
// Runs a freshly started task up to its first wait; false if it already ended.
bool BeginTask(TaskRunner& runner);
// Keeps a runner whose owner is being freed while its coroutine is on the stack.
void AdoptOrphan(std::unique_ptr<TaskRunner> runner);
size_t ActiveTaskCount();

}  // namespace detail
}  // namespace engine
