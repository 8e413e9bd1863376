/*
 * Covers coroutine tasks owned by a component: when they resume, what each kind of wait counts,
 * and how they end. StartTask runs a coroutine up to its first wait; after that, frames resume it
 * between Update and LateUpdate until it finishes, throws or is ended through its owner. The
 * coroutines write their progress to the Journal, while Tracked locals show whether their frames
 * were freed.
 */
#include <gtest/gtest.h>

#include <memory>

#include <thread>

#include "CoreTestSupport.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"

using namespace engine;
using namespace coretest;

namespace {

// Counts live instances, so a case can see that a coroutine frame was freed.
struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    // Copies must be counted too, since the destructor also runs for them and would otherwise push
    // the count too low.
    Tracked(const Tracked&) { ++alive; }
    ~Tracked() { --alive; }
};

// Its two notes bracket the point in the frame where tasks are resumed.
class Runner : public Component {
    MUSTER_COMPONENT(Runner)

  protected:
    void Update(float) override { Note("Update"); }
    void LateUpdate(float) override { Note("LateUpdate"); }
};

// With frames = 2, started after frame 1, the body notes "resumed 1 in frame 2", "resumed 2 in
// frame 3" and "done". Ending it early leaves "done" out but still destroys local.
Task CountFrames(int frames) {
    Tracked local;
    for (int i = 1; i <= frames; ++i) {
        co_await NextFrame();
        Note("resumed " + std::to_string(i) + " in frame " + std::to_string(Time::frameCount()));
    }
    Note("done");
}

Task WaitGameSeconds(float seconds) {
    Tracked local;
    co_await WaitSeconds(seconds);
    Note("waited at " + std::to_string(Time::time()));
}

// The pointer is taken by value, so the coroutine frame shares ownership of the operation while it
// is suspended.
Task AwaitOperation(std::shared_ptr<AsyncOperation> operation) {
    co_await operation;
    Note("operation resumed in frame " + std::to_string(Time::frameCount()));
}

Task Child(std::string name) {
    Tracked local;
    co_await NextFrame();
    Note(name + " child done");
}

// Holds no Tracked of its own, so the count shows just the child that is waiting.
Task Parent() {
    Note("parent start");
    co_await Child("first");
    Note("parent between");
    co_await Child("second");
    Note("parent done");
}

// Throws after a wait, so the exception arises when a frame resumes the task, not inside
// StartTask.
Task Failing() {
    co_await NextFrame();
    throw std::runtime_error("task blew up");
}

Task ParentOfFailing() {
    Tracked local;
    // The child's exception comes out of this co_await, so the note below is skipped and local is
    // destroyed by unwinding.
    co_await Failing();
    Note("never reached");
}

class Tasks : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Tracked::alive = 0;
        owner = GameObject::Create("owner");
        runner = owner->AddComponent<Runner>();
    }
    GameObject* owner = nullptr;
    Runner* runner = nullptr;
};

// The cases that run work on another thread; the thread-sanitizer run picks them by this suffix.
class TaskThreads : public Tasks {};

TEST_F(Tasks, NextFrameResumesOncePerFrameAfterUpdateAndBeforeLateUpdate) {
    Frames(1);  // frame 1: the runner starts
    Journal().clear();
    runner->StartTask(CountFrames(2));
    EXPECT_TRUE(Journal().empty()) << "runs until its first wait at once";
    Frames(3);
    EXPECT_EQ(Journal(), (Lines{"Update", "resumed 1 in frame 2", "LateUpdate", "Update",
                                "resumed 2 in frame 3", "done", "LateUpdate", "Update", "LateUpdate"}));
    EXPECT_EQ(runner->RunningTaskCount(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(Tasks, WaitSecondsCountsGameTimeOnly) {
    runner->StartTask(WaitGameSeconds(1.0f));
    Frames(3, 0.25f);  // 0.75 s
    Runtime::SetPaused(true);
    Frames(8, 0.25f);  // the game clock stands still
    EXPECT_TRUE(JournalWith("waited").empty());
    Runtime::SetPaused(false);
    // Brings game time to exactly 1.0: three quarters from before the pause, nothing from the
    // eight paused frames, and this quarter. Reaching the limit is enough.
    Frames(1, 0.25f);
    EXPECT_EQ(JournalWith("waited"), (Lines{"waited at 1.000000"}));
}

TEST_F(Tasks, WaitSecondsOfZeroStillWaitsForTheNextFrame) {
    runner->StartTask(WaitGameSeconds(0.0f));
    EXPECT_TRUE(JournalWith("waited").empty());
    Frames(1);
    EXPECT_EQ(JournalWith("waited").size(), 1u);
}

TEST_F(Tasks, WaitRealSecondsFollowsTheMonotonicClock) {
    ManualClock monotonic;
    Time::SetMonotonicClock(monotonic.Source());
    runner->StartTask([]() -> Task {
        co_await WaitRealSeconds(2.0);
        Note("real wait over");
    }());
    Runtime::SetPaused(true);  // real time goes on regardless
    monotonic.Advance(1.5);
    Frames(5);
    EXPECT_TRUE(JournalWith("real wait").empty());
    // 1.5 + 0.5 reaches the limit of 2.0, and the wait ends in the next frame although the game is
    // still paused.
    monotonic.Advance(0.5);
    Frames(1);
    EXPECT_EQ(JournalWith("real wait").size(), 1u);
}

TEST_F(TaskThreads, AnOperationCompletedFromAnotherThreadResumesTheTaskInALaterFrame) {
    auto operation = std::make_shared<AsyncOperation>();
    runner->StartTask(AwaitOperation(operation));
    std::thread worker(
        [operation] { MainThreadDispatcher::Get().Post([operation] { operation->Complete(); }); });
    // Joining first makes sure the completion is queued before the frame runs; the worker only
    // posts it and does not complete the operation itself.
    worker.join();
    EXPECT_FALSE(operation->IsDone()) << "completion waits for the main thread";
    Frames(1);  // frame 1: tasks run, then the dispatcher completes the operation
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(JournalWith("operation").empty());
    Frames(1);
    EXPECT_EQ(JournalWith("operation"), (Lines{"operation resumed in frame 2"}));
}

TEST_F(Tasks, AnOperationAlreadyDoneStillResumesInTheNextFrame) {
    auto operation = std::make_shared<AsyncOperation>();
    operation->Complete();
    runner->StartTask(AwaitOperation(operation));
    EXPECT_TRUE(JournalWith("operation").empty());
    Frames(1);
    EXPECT_EQ(JournalWith("operation"), (Lines{"operation resumed in frame 1"}));
}

TEST_F(Tasks, WaitUntilChecksItsConditionOncePerFrame) {
    int checks = 0;
    bool open = false;
    // The pointers are parameters, not captures: parameters are copied into the coroutine frame,
    // while the lambda's closure is a temporary that dies with this statement.
    runner->StartTask([](int* checks, bool* open) -> Task {
        WaitUntil opened([checks, open] {
            ++*checks;
            return *open;
        });
        co_await opened;
        Note("condition met");
    }(&checks, &open));
    Frames(3);
    // Three checks for three frames, so StartTask itself made none.
    EXPECT_EQ(checks, 3);
    open = true;
    Frames(1);
    EXPECT_EQ(JournalWith("condition met").size(), 1u);
}

TEST_F(Tasks, AWaitConditionKeepsWhatItCapturesExactlyOnce) {
    // A condition's captures are released exactly once (a temporary condition inside the co_await
    // would be destroyed twice by g++ 12, so that form does not compile).
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    runner->StartTask([](std::shared_ptr<int> held) -> Task {
        WaitUntil eight([held] { return *held == 8; });
        co_await eight;
        Note("condition met");
    }(token));
    Frames(1);
    EXPECT_GE(token.use_count(), 3) << "ours, the task's, and the condition's copy";
    *token = 8;
    Frames(2);
    EXPECT_EQ(JournalWith("condition met").size(), 1u);
    // The finished task has released both its parameter and the condition's copy; one release too
    // few would leave the count above 1.
    EXPECT_EQ(token.use_count(), 1);
    token.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(Tasks, AnAwaitedOperationIsReleasedExactlyOnce) {
    auto operation = std::make_shared<AsyncOperation>();
    // A weak parameter keeps the task from owning the operation itself, so the temporary from
    // lock() is what holds a strong reference during the wait.
    runner->StartTask([](std::weak_ptr<AsyncOperation> weak) -> Task {
        co_await weak.lock();  // a temporary shared pointer in the co_await
        Note("operation done");
    }(operation));
    Frames(1);
    operation->Complete();
    Frames(2);
    EXPECT_EQ(JournalWith("operation done").size(), 1u);
    EXPECT_EQ(operation.use_count(), 1);
}

TEST_F(Tasks, EndingTheOwnerFreesTheFrameWithoutResumingIt) {
    struct Case {
        std::string name;
        std::function<void(GameObject&, Runner&, TaskId)> end;
    };
    const std::vector<Case> cases = {
        {"Destroy(object)", [](GameObject& o, Runner&, TaskId) { Object::Destroy(&o); }},
        {"Destroy(component)", [](GameObject&, Runner& r, TaskId) { Object::Destroy(&r); }},
        {"SetActive(false)", [](GameObject& o, Runner&, TaskId) { o.SetActive(false); }},
        {"StopAllTasks", [](GameObject&, Runner& r, TaskId) { r.StopAllTasks(); }},
        {"StopTask", [](GameObject&, Runner& r, TaskId id) { r.StopTask(id); }},
    };
    for (auto& c : cases) {
        Journal().clear();
        GameObject* object = GameObject::Create("holder " + c.name);
        Runner* holder = object->AddComponent<Runner>();
        // Five waits are more than the 1 + 3 frames run here, so the task can't finish by itself
        // and a count of 0 must come from the way it was ended.
        TaskId id = holder->StartTask(CountFrames(5));
        EXPECT_NE(id, 0u);
        Frames(1);
        ASSERT_EQ(Tracked::alive, 1) << c.name;
        c.end(*object, *holder, id);
        Frames(3);
        EXPECT_EQ(Tracked::alive, 0) << c.name << ": the coroutine's locals are destroyed";
        EXPECT_EQ(JournalWith("resumed").size(), 1u) << c.name << ": never resumed after the end";
        EXPECT_TRUE(JournalWith("done").empty()) << c.name;
        EXPECT_EQ(detail::ActiveTaskCount(), 0u) << c.name;
    }
}

TEST_F(Tasks, NestedTasksRunToTheirEndBeforeTheParentGoesOn) {
    runner->StartTask(Parent());
    Frames(3);
    EXPECT_EQ(JournalWith("parent"), (Lines{"parent start", "parent between", "parent done"}));
    EXPECT_EQ(JournalWith("child"), (Lines{"first child done", "second child done"}));
    EXPECT_EQ(Tracked::alive, 0);

    // Destroying the owner mid-child frees both frames.
    Journal().clear();
    runner->StartTask(Parent());
    // StartTask has already entered the first child, whose local is the one counted.
    EXPECT_EQ(Tracked::alive, 1);
    // Frees the frames at once, without a tick; owner and runner must not be used afterwards.
    Object::DestroyImmediate(owner);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(Tasks, AnExceptionIsLoggedAndEndsTheTask) {
    LogCapture log;
    runner->StartTask(ParentOfFailing());
    Frames(2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Task of Runner on 'owner' failed: task blew up"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "reported once, by the task that was started";
    EXPECT_TRUE(JournalWith("never reached").empty());
    EXPECT_EQ(runner->RunningTaskCount(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(Tasks, TasksCannotStartOnInactiveObjects) {
    owner->SetActive(false);
    LogCapture log;
    EXPECT_EQ(runner->StartTask(CountFrames(1)), 0u);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "couldn't be started because the object 'owner' is not active"));
    EXPECT_EQ(Tracked::alive, 0) << "never started";
    owner->SetActive(true);
    Frames(2);
    EXPECT_TRUE(JournalWith("resumed").empty());
}

TEST_F(Tasks, ATaskMayDeactivateItsOwnObject) {
    runner->StartTask([](GameObject* self) -> Task {
        Tracked local;
        co_await NextFrame();
        // This ends the object's tasks, yet the one now running goes on to its next co_await, so
        // the note below still appears and the one after the wait does not.
        self->SetActive(false);
        Note("still running this step");
        co_await NextFrame();
        Note("never resumed");
    }(owner));
    Frames(3);
    EXPECT_EQ(JournalWith("still running").size(), 1u);
    EXPECT_TRUE(JournalWith("never resumed").empty());
    EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
