/*
 * Pins down what one Runtime frame does and in which order, using hooks, recorded components,
 * tasks and posted work that write to the shared Journal. A case sets things up, advances with
 * Frames, then compares the journal or a counter. Frame hooks and Signal subscribers are held to
 * the same rule: one added during a pass waits for the next pass, while one removed before its
 * turn is skipped.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Signal.h"
#include "engine/core/Task.h"

using namespace engine;
using namespace coretest;

namespace {

class FrameLoop : public CoreTest {};

TEST_F(FrameLoop, RunsThePhasesInTheirFixedOrder) {
    // The list is out of running order, so the expected journal shows that the phase, not the
    // order of registration, decides when a hook runs.
    const std::vector<FramePhase> phases = {FramePhase::Render, FramePhase::Animators, FramePhase::Tweens,
                                            FramePhase::AfterUpdate, FramePhase::Input};
    for (FramePhase phase : phases) Runtime::AddHook(phase, [phase](float) { Note(FramePhaseName(phase)); });

    GameObject* actor = MakeRecorded("actor");
    auto* recorder = actor->GetComponent<Recorder>();
    // The lambda captures nothing: its closure is a temporary that is gone by the time the
    // coroutine resumes, so a capture read after co_await would dangle.
    recorder->StartTask([]() -> Task {
        co_await NextFrame();
        Note("task");
    }());
    MainThreadDispatcher::Get().Post([] { Note("posted"); });
    recorder->onEvent = [](Recorder& self, const std::string& event) {
        if (event == "LateUpdate") Object::Destroy(self.gameObject());
    };
    Journal().clear();
    Frames(1);
    EXPECT_EQ(Journal(),
              (Lines{"Input", "actor.Start", "actor.Update", "task", "posted", "AfterUpdate", "Tweens",
                     "Animators", "actor.LateUpdate", "actor.OnDisable", "actor.OnDestroy", "Render"}));
}

TEST_F(FrameLoop, HooksGetTheGameDeltaAndChangesDuringAPhaseApplyAfterIt) {
    std::vector<float> deltas;
    int lateHookCalls = 0;
    // Captured by reference below, because the id is known only after the hook that removes it has
    // been added.
    int second = 0;
    Runtime::AddHook(FramePhase::Tweens, [&](float dt) {
        deltas.push_back(dt);
        Runtime::RemoveHook(second);  // removed before its turn in this pass
        Runtime::AddHook(FramePhase::Tweens, [&](float) { ++lateHookCalls; });
    });
    second = Runtime::AddHook(FramePhase::Tweens, [](float) { Note("second"); });
    Time::SetTimeScale(2.0f);
    // A step of 0.25 at time scale 2 gives the hooks a delta of 0.5.
    Frames(1, 0.25f);
    EXPECT_EQ(deltas, (std::vector<float>{0.5f}));
    EXPECT_TRUE(JournalWith("second").empty());
    EXPECT_EQ(lateHookCalls, 0) << "added during the pass: from the next one";
    // The first hook runs again and adds another late hook, but only the one added in the previous
    // frame is called, so the count is 1.
    Frames(1, 0.25f);
    EXPECT_EQ(lateHookCalls, 1);
}

TEST_F(FrameLoop, ResetRemovesTestHooksAndKeepsPermanentOnes) {
    int temporary = 0;
    int permanent = 0;
    Runtime::AddHook(FramePhase::Render, [&](float) { ++temporary; });
    int id = Runtime::AddPermanentHook(FramePhase::Render, [&](float) { ++permanent; });
    Runtime::ResetForTests();
    Frames(1);
    EXPECT_EQ(temporary, 0);
    EXPECT_EQ(permanent, 1);
    // A permanent hook outlives the reset and holds a reference to a local, so it must be removed
    // before the test returns.
    Runtime::RemoveHook(id);
    Frames(1);
    EXPECT_EQ(permanent, 1);
}

TEST_F(FrameLoop, ResetLeavesNothingBehind) {
    GameObject* keeper = MakeRecorded("keeper");
    SceneManager::DontDestroyOnLoad(keeper);
    MakeRecorded("local");
    Object::Destroy(GameObject::Create("pending"));
    MainThreadDispatcher::Get().Post([] { Note("stale work"); });
    Time::SetTimeScale(3.0f);
    Runtime::SetFocus(false);
    Frames(2);
    Journal().clear();

    Runtime::ResetForTests();
    // keeper was made first but goes last: the persistent scene is emptied after the loaded one.
    EXPECT_EQ(JournalWith("OnDestroy"), (Lines{"local.OnDestroy", "keeper.OnDestroy"}));
    EXPECT_EQ(SceneManager::sceneCount(), 0);
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(Runtime::HasFocus());
    EXPECT_FALSE(Time::IsPaused());
    EXPECT_EQ(MainThreadDispatcher::Get().Pending(), 0u);
    EXPECT_EQ(GameObject::Find("keeper"), nullptr);
}

TEST_F(FrameLoop, TickingInsideAFrameIsAProgrammingError) {
    bool threw = false;
    Runtime::AddHook(FramePhase::Input, [&](float) {
        try {
            Runtime::Tick(0.1f);
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    Frames(1);
    EXPECT_TRUE(threw);
    EXPECT_FALSE(Runtime::InFrame());
}

TEST_F(FrameLoop, FailingDispatcherWorkIsLoggedAndTheRestStillRuns) {
    LogCapture log;
    MainThreadDispatcher::Get().Post([] { throw std::runtime_error("posted failure"); });
    MainThreadDispatcher::Get().Post([] { Note("after the failure"); });
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "posted failure"));
    EXPECT_EQ(JournalWith("after the failure").size(), 1u);
}

TEST(Signals, SubscribersChangedDuringADispatchTakeEffectAfterIt) {
    Signal<int> signal;
    std::vector<std::string> calls;
    int second = 0;
    signal.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        signal.Remove(second);
        signal.Add([&](int w) { calls.push_back("added " + std::to_string(w)); });
    });
    second = signal.Add([&](int v) { calls.push_back("second " + std::to_string(v)); });
    signal.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    calls.clear();
    signal.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "added 2"}));
    // The first subscriber plus one added by each of the two dispatches; the second Remove finds
    // its id already gone.
    EXPECT_EQ(signal.Count(), 3u);
    signal.Clear();
    signal.Invoke(3);
    EXPECT_EQ(signal.Count(), 0u);
}

}  // namespace
