/*
 * Drives coroutine tasks from their first step to their end. A co_await on a wait becomes a
 * WaitCondition stored in the task's runner, and RunTaskPass resumes the runners whose condition
 * holds. Nested tasks share the root's runner, which remembers only the innermost suspended
 * coroutine. Runners enter the shared list when constructed and leave a null slot when destroyed,
 * so tasks can start and end while a pass walks the list.
 */
#include "engine/core/Task.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// Frees the coroutine frame held so far and empties the source, so that a frame has one owner. The
// self test keeps an assignment to itself from destroying its own frame.
Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (handle) handle.destroy();
        handle = other.handle;
        other.handle = {};
    }
    return *this;
}

Task::~Task() {
    // Destroying a suspended frame destroys its locals, including the awaiter that holds a nested
    // Task, so freeing the root frees the chain below it.
    if (handle) handle.destroy();
}

namespace detail {
namespace {

// The active list does not own its runners; orphans does, for those whose component was freed
// while their coroutine was running.
struct Scheduler {
    std::vector<TaskRunner*> active;  // in start order; nullptr where one ended
    std::vector<std::unique_ptr<TaskRunner>> orphans;
};

Scheduler& Tasks() {
    static Scheduler scheduler;
    return scheduler;
}

WaitCondition MakeCondition(WaitCondition::Kind kind) {
    WaitCondition condition;
    condition.kind = kind;
    // The frame stamp lets IsReady hold back a wait until a later frame than the one it began in.
    condition.sinceFrame = Time::frameCount();
    return condition;
}

std::string Describe(const TaskRunner& runner) {
    const Component& owner = runner.owner;
    std::string text = "Task of " + std::string(owner.TypeName());
    if (owner.gameObject() != nullptr) text += " on '" + owner.gameObject()->Path() + "'";
    return text;
}

void LogFailure(const TaskRunner& runner, const std::exception_ptr& failure) {
    try {
        // Rethrowing is how the stored exception's type and message are reached.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        Log::Error(Describe(runner) + " failed: " + e.what());
    } catch (...) {
        Log::Error(Describe(runner) + " failed: unknown exception");
    }
}

// Whether the wait is over; a condition that throws ends the task.
bool IsReady(TaskRunner& runner, bool& failed) {
    const WaitCondition& wait = runner.wait;
    // A wait begun in frame 10 is ready in frame 11 at the earliest, even for WaitSeconds(0) or a
    // condition that is already true.
    if (Time::frameCount() <= wait.sinceFrame) return false;
    switch (wait.kind) {
        case WaitCondition::Kind::Frame:
            return true;
        case WaitCondition::Kind::GameTime:
            return static_cast<double>(Time::time()) >= wait.until;
        case WaitCondition::Kind::RealTime:
            return Time::realtimeSinceStartup() >= wait.until;
        case WaitCondition::Kind::Operation:
            // A null operation counts as done, so awaiting one costs just a frame.
            return !wait.operation || wait.operation->IsDone();
        case WaitCondition::Kind::Predicate:
            try {
                return !wait.predicate || wait.predicate();
            } catch (const std::exception& e) {
                Log::Error(Describe(runner) + " failed in its WaitUntil condition: " + e.what());
            } catch (...) {
                Log::Error(Describe(runner) + " failed in its WaitUntil condition: unknown exception");
            }
            // Reached only from the handlers above; it tells the caller to end the task instead of
            // checking again next frame.
            failed = true;
            return false;
    }
    return false;
}

}  // namespace

void WaitAwaiter::await_suspend(std::coroutine_handle<> handle) {
    if (promise->runner == nullptr) {
        throw std::logic_error("a Task can only wait after Component::StartTask started it");
    }
    // The handle may belong to a nested coroutine. The runner resumes that one directly, not the
    // root.
    promise->runner->Suspend(handle, std::move(condition));
}

// The child gets the parent's runner before it runs, so its own waits land there. Returning its
// handle starts it at once, within the same step.
std::coroutine_handle<> ChildAwaiter::await_suspend(Task::Handle parent) {
    auto& promise = child.handle.promise();
    promise.runner = parent.promise().runner;
    promise.continuation = parent;
    return child.handle;
}

// Carries a child's exception into the parent at its co_await, where it can be caught; uncaught,
// it climbs level by level to the root and is logged by Step. An invalid child never ran and has
// no promise to read.
void ChildAwaiter::await_resume() {
    if (child.handle && child.handle.promise().exception)
        std::rethrow_exception(child.handle.promise().exception);
}

std::coroutine_handle<> FinalAwaiter::await_suspend(Task::Handle finished) noexcept {
    // A finished nested task continues its parent in the same step, without waiting a frame. A
    // finished root has no continuation, and the no-op handle returns control to Step.
    auto continuation = finished.promise().continuation;
    if (continuation) return continuation;
    return std::noop_coroutine();
}

// Needs a valid task, since its promise is written here. The coroutine does not run yet, because
// it starts suspended.
TaskRunner::TaskRunner(Component& owner, Task task, TaskId id) : owner(owner), id(id), root(std::move(task)) {
    root.handle.promise().runner = this;
    current = root.handle;
    Tasks().active.push_back(this);
}

TaskRunner::~TaskRunner() {
    auto& active = Tasks().active;
    auto it = std::find(active.begin(), active.end(), this);
    // The slot is nulled and not erased, because RunTaskPass may be walking the list by index.
    if (it != active.end()) *it = nullptr;
}

void TaskRunner::Suspend(std::coroutine_handle<> innermost, WaitCondition condition) {
    current = innermost;
    wait = std::move(condition);
}

void TaskRunner::Step(TaskRunner& runner) {
    runner.running = true;
    runner.current.resume();
    runner.running = false;
    // Tested before the owner is used, since the reference to a freed component must not be
    // touched.
    if (runner.orphaned) {
        // Its owner was freed meanwhile; this runner was only kept for this call.
        auto& orphans = Tasks().orphans;
        auto it = std::find_if(orphans.begin(), orphans.end(), [&](auto& p) { return p.get() == &runner; });
        if (it != orphans.end()) {
            // Held in a local so that the runner is destroyed after its entry has left the list.
            std::unique_ptr<TaskRunner> gone = std::move(*it);
            orphans.erase(it);
        }
        return;
    }
    bool done = runner.root.IsDone();
    if (done && runner.root.handle.promise().exception)
        LogFailure(runner, runner.root.handle.promise().exception);
    // Finishing frees the runner, so nothing may read it afterwards. A stop requested while the
    // coroutine was running takes effect here.
    if (done || runner.stopRequested) runner.owner.FinishTask(runner);
}

void TaskRunner::End(TaskRunner& runner) {
    runner.owner.FinishTask(runner);
}

bool BeginTask(TaskRunner& runner) {
    // Copied first because Step may free the runner. The search then compares the id and the
    // owner's address with live runners only.
    TaskId id = runner.id;
    Component& owner = runner.owner;
    TaskRunner::Step(runner);
    return std::any_of(Tasks().active.begin(), Tasks().active.end(),
                       [&](TaskRunner* r) { return r != nullptr && r->id == id && &r->owner == &owner; });
}

void RunTaskPass() {
    auto& active = Tasks().active;
    // Tasks started during the pass wait at least for the next frame anyway.
    size_t count = active.size();
    // Walks by index up to the count taken before the loop, as a task started meanwhile may
    // reallocate the list.
    for (size_t i = 0; i < count; ++i) {
        TaskRunner* runner = active[i];
        if (runner == nullptr || runner->running || runner->stopRequested) continue;
        // A destroyed owner's tasks end with it at the frame end, unresumed.
        if (runner->owner.IsDestroyPending()) continue;
        bool failed = false;
        if (IsReady(*runner, failed)) {
            TaskRunner::Step(*runner);
        } else if (failed) {
            // The condition threw, so the task ends without being resumed.
            TaskRunner::End(*runner);
        }
    }
    // Null slots are removed only after the loop, when shifting the indices no longer matters.
    active.erase(std::remove(active.begin(), active.end(), nullptr), active.end());
}

// Step frees the runner once its coroutine returns, but only if the orphaned flag is set.
void AdoptOrphan(std::unique_ptr<TaskRunner> runner) {
    Tasks().orphans.push_back(std::move(runner));
}

size_t ActiveTaskCount() {
    auto& active = Tasks().active;
    return static_cast<size_t>(
        std::count_if(active.begin(), active.end(), [](TaskRunner* r) { return r != nullptr; }));
}

}  // namespace detail

detail::WaitAwaiter Task::promise_type::await_transform(NextFrame) {
    return {this, detail::MakeCondition(detail::WaitCondition::Kind::Frame)};
}

detail::WaitAwaiter Task::promise_type::await_transform(WaitSeconds wait) {
    auto condition = detail::MakeCondition(detail::WaitCondition::Kind::GameTime);
    // The deadline is fixed when the wait begins: at game time 10, a wait of 1.5 seconds ends in
    // the first later pass at 11.5 or beyond.
    condition.until = static_cast<double>(Time::time()) + static_cast<double>(wait.seconds);
    return {this, std::move(condition)};
}

detail::WaitAwaiter Task::promise_type::await_transform(WaitRealSeconds wait) {
    auto condition = detail::MakeCondition(detail::WaitCondition::Kind::RealTime);
    condition.until = Time::realtimeSinceStartup() + wait.seconds;
    return {this, std::move(condition)};
}

detail::WaitAwaiter Task::promise_type::await_transform(const WaitUntil& wait) {
    auto condition = detail::MakeCondition(detail::WaitCondition::Kind::Predicate);
    // The condition is copied, so values captured by copy are separate from those in the caller's
    // named object.
    condition.predicate = wait.condition;
    return {this, std::move(condition)};
}

detail::WaitAwaiter Task::promise_type::await_transform(std::shared_ptr<AsyncOperation> operation) {
    auto condition = detail::MakeCondition(detail::WaitCondition::Kind::Operation);
    // The shared pointer keeps the operation alive while the task waits for it.
    condition.operation = std::move(operation);
    return {this, std::move(condition)};
}

}  // namespace engine
