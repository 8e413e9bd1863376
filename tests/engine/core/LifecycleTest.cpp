/*
 * Pins down when components hear Awake, OnEnable, Start, Update and the other callbacks, by
 * running frames and comparing the journal with the exact order expected. Awake and OnEnable
 * arrive inside the call that makes a component live, while Start waits for the next frame and
 * comes ahead of that frame's updates. Within a frame the Start, Update and LateUpdate phases
 * follow one another, each passing over the live components before the next begins. Recorder's
 * onEvent hook lets a test act from inside a callback, to see how changes made in the middle of a
 * frame are treated.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace coretest;

namespace {

class Lifecycle : public CoreTest {};

TEST_F(Lifecycle, AddToActiveObjectAwakesAtOnceAndStartsBeforeTheFirstUpdate) {
    MakeRecorded("a");
    EXPECT_EQ(Journal(), (Lines{"a.Awake", "a.OnEnable"}));
    Frames(2);
    EXPECT_EQ(Journal(), (Lines{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update",
                                "a.LateUpdate"}));
}

TEST_F(Lifecycle, ComponentOnInactiveParentWaitsUntilTheHierarchyBecomesActive) {
    GameObject* parent = MakeRecorded("parent");
    parent->SetActive(false);
    GameObject* child = MakeRecorded("child", parent);
    Journal().clear();
    Frames(1);
    EXPECT_TRUE(Journal().empty()) << "nothing runs under an inactive parent";
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    parent->SetActive(true);
    // The parent had its Awake when it was created, so it only gets OnEnable now; the child was
    // added under an inactive parent and still has its Awake to come.
    EXPECT_EQ(Journal(), (Lines{"parent.OnEnable", "child.Awake", "child.OnEnable"}));
    Journal().clear();
    Frames(1);
    EXPECT_EQ(Journal(), (Lines{"parent.Start", "child.Start", "parent.Update", "child.Update",
                                "parent.LateUpdate", "child.LateUpdate"}));
}

TEST_F(Lifecycle, ParentTogglesReachOnlyObjectsWhoseOwnFlagIsOn) {
    GameObject* parent = MakeRecorded("p");
    GameObject* child = MakeRecorded("c", parent);
    GameObject* grandchild = MakeRecorded("g", child);
    // The grandchild has already been awake by this point, so turning it on later yields OnEnable
    // alone.
    grandchild->SetActive(false);
    Journal().clear();

    struct Step {
        GameObject* object;
        bool active;
        Lines expected;
    };
    // The steps share one tree and each starts from the state the one before left, so their order
    // matters. In the first, "g" is silent because its own flag was already off; in the third it
    // is heard because the second step turned that flag on.
    const std::vector<Step> steps = {
        {parent, false, {"p.OnDisable", "c.OnDisable"}},
        {grandchild, true, {}},  // still under an inactive parent
        {parent, true, {"p.OnEnable", "c.OnEnable", "g.OnEnable"}},
        {child, false, {"c.OnDisable", "g.OnDisable"}},
        {child, false, {}},  // no change, no calls
        {child, true, {"c.OnEnable", "g.OnEnable"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        Journal().clear();
        steps[i].object->SetActive(steps[i].active);
        EXPECT_EQ(Journal(), steps[i].expected) << "step " << i;
    }
}

TEST_F(Lifecycle, DisabledComponentAwakesButGetsNoOnEnableStartOrUpdate) {
    GameObject* holder = GameObject::Create("holder");
    holder->SetActive(false);
    auto* recorder = holder->AddComponent<Recorder>("r");
    // Disabled while the holder is still inactive, so that activation finds the component off:
    // Awake depends on the object being active, OnEnable and all that follows on the component
    // being enabled too.
    recorder->SetEnabled(false);
    holder->SetActive(true);
    Frames(2);
    EXPECT_EQ(Journal(), (Lines{"r.Awake"}));

    Journal().clear();
    recorder->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Journal(), (Lines{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(Lifecycle, StartRunsOnceAcrossDisableAndEnable) {
    auto* recorder = MakeRecorded("r")->GetComponent<Recorder>();
    Frames(1);
    recorder->SetEnabled(false);
    Frames(1);
    recorder->SetEnabled(true);
    Frames(1);
    // Of the three frames the middle one falls in the disabled stretch, which leaves two Updates,
    // and enabling again does not repeat Start.
    EXPECT_EQ(JournalWith(".Start").size(), 1u);
    EXPECT_EQ(JournalWith(".Update").size(), 2u);
}

TEST_F(Lifecycle, ComponentEnabledAndDisabledBeforeTheStartPhaseDoesNotStart) {
    auto* recorder = MakeRecorded("r")->GetComponent<Recorder>();
    // Awake and OnEnable have been delivered, but no frame has run. The pending Start is held
    // back, not lost: it comes in the first frame after the component is enabled again.
    recorder->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(JournalWith(".Start").empty());
    recorder->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(JournalWith(".Start").size(), 1u);
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsAndUpdatesFromTheNextFrame) {
    GameObject* spawner = MakeRecorded("spawner");
    bool added = false;
    spawner->GetComponent<Recorder>()->onEvent = [&](Recorder& self, const std::string& event) {
        // Without the flag each Update would add one more Recorder. The hook holds the flag by
        // reference, so the frames must run while this function is still active.
        if (event == "Update" && !added) {
            added = true;
            self.gameObject()->AddComponent<Recorder>("late");
        }
    };
    Journal().clear();
    Frames(1);
    // The new component wakes in the middle of the Update phase but sits out the whole frame, even
    // the LateUpdate phase that begins after it was added.
    EXPECT_EQ(Journal(), (Lines{"spawner.Start", "spawner.Update", "late.Awake", "late.OnEnable",
                                "spawner.LateUpdate"}));
    Journal().clear();
    Frames(1);
    // "late.Start" precedes "spawner.Update" because the Start phase finishes before any Update,
    // whatever the order of the components.
    EXPECT_EQ(Journal(), (Lines{"late.Start", "spawner.Update", "late.Update", "spawner.LateUpdate",
                                "late.LateUpdate"}));
}

TEST_F(Lifecycle, ObjectsCreatedInStartStartInTheSameFrameBeforeAnyUpdate) {
    GameObject* maker = MakeRecorded("maker");
    maker->GetComponent<Recorder>()->onEvent = [](Recorder&, const std::string& event) {
        // An object made during the Start phase is still taken up by that phase, so unlike one
        // made in Update it gets Start, Update and LateUpdate in the same frame.
        if (event == "Start") MakeRecorded("made");
    };
    Journal().clear();
    Frames(1);
    EXPECT_EQ(Journal(), (Lines{"maker.Start", "made.Awake", "made.OnEnable", "made.Start", "maker.Update",
                                "made.Update", "maker.LateUpdate", "made.LateUpdate"}));
}

TEST_F(Lifecycle, UpdateFollowsSceneOrderThenDepthFirstSiblingOrderThenThePersistentScene) {
    GameObject* keeper = MakeRecorded("keeper");
    // Created first but updated last, because this moves it into the persistent scene, which comes
    // after the ordinary ones.
    SceneManager::DontDestroyOnLoad(keeper);
    GameObject* first = MakeRecorded("first");
    MakeRecorded("first.child", first);
    MakeRecorded("second");
    Scene& other = SceneManager::CreateScene("Other");
    GameObject::Create("other", other)->AddComponent<Recorder>("other");
    Frames(1);
    Journal().clear();
    Frames(1);
    EXPECT_EQ(JournalWith(".Update"), (Lines{"first.Update", "first.child.Update", "second.Update",
                                             "other.Update", "keeper.Update"}));

    // Sibling order decides, not creation order.
    SceneManager::GetActiveScene()->FindRoot("second")->SetAsFirstSibling();
    Journal().clear();
    Frames(1);
    EXPECT_EQ(JournalWith(".Update"), (Lines{"second.Update", "first.Update", "first.child.Update",
                                             "other.Update", "keeper.Update"}));
}

TEST_F(Lifecycle, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    GameObject* faulty = MakeRecorded("faulty");
    faulty->GetComponent<Recorder>()->onEvent = [](Recorder&, const std::string& event) {
        if (event == "Update") throw std::runtime_error("boom in update");
    };
    MakeRecorded("healthy");
    // The capture must exist before the frame runs, or the error would be logged with nothing to
    // record it.
    LogCapture log;
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Update of Recorder on 'faulty' failed: boom in update"));
    EXPECT_EQ(JournalWith("healthy.Update").size(), 1u);
    // The exception ends only the one Update call; the component is not switched off and still
    // gets its LateUpdate.
    EXPECT_EQ(JournalWith("faulty.LateUpdate").size(), 1u);
}

TEST_F(Lifecycle, FocusAndPauseReachAwakeComponentsOfActiveObjectsAndHoldTheGameClock) {
    MakeRecorded("active");
    GameObject* sleeping = MakeRecorded("sleeping");
    // It has been awake, so its silence below comes from being inactive and not from never having
    // started.
    sleeping->SetActive(false);
    Frames(1, 0.5f);
    Journal().clear();

    Runtime::SetFocus(false);
    Runtime::SetFocus(false);  // no change, no second call
    EXPECT_EQ(Journal(), (Lines{"active.Focus(false)"}));
    float before = Time::time();
    Frames(2, 0.5f);
    EXPECT_EQ(Time::time(), before) << "the game clock stands still while unfocused";
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_EQ(Time::unscaledDeltaTime(), 0.5f);

    Runtime::SetPaused(true);
    // Focus returns while the pause still holds. Either one alone stops the game clock, so it
    // moves again only after SetPaused(false).
    Runtime::SetFocus(true);
    Frames(1, 0.5f);
    EXPECT_EQ(Time::time(), before) << "still paused";
    Runtime::SetPaused(false);
    Frames(1, 0.5f);
    // Steps of 0.5 are exact in binary floating point, so the clock can be compared without a
    // tolerance.
    EXPECT_EQ(Time::time(), before + 0.5f);
    EXPECT_EQ(JournalWith("active.Focus").size(), 2u);
    EXPECT_EQ(JournalWith("active.Pause"), (Lines{"active.Pause(true)", "active.Pause(false)"}));
    EXPECT_TRUE(JournalWith("sleeping.").empty());
}

TEST_F(Lifecycle, SendMessageReachesEveryAwakeComponentOfTheObjectOnly) {
    GameObject* target = MakeRecorded("target");
    target->AddComponent<Recorder>("second");
    MakeRecorded("child", target);
    Journal().clear();
    target->SendMessage("AttackEvent");
    // Components are reached in the order they were added, and the child's Recorder stays silent
    // because the message does not go down the tree.
    EXPECT_EQ(Journal(), (Lines{"target.Message(AttackEvent)", "second.Message(AttackEvent)"}));
}

TEST_F(Lifecycle, TemplateComponentsNeverGetCalls) {
    auto detached = GameObject::CreateDetached("template");
    detached->AddComponent<Recorder>("template");
    // Toggling the flag would call OnDisable and OnEnable on an object in a scene; on a detached
    // one it changes the flag only.
    detached->SetActive(false);
    detached->SetActive(true);
    Frames(1);
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(detached->GetComponent<Recorder>()->isActiveAndEnabled());

    // Handing it to a scene starts its life.
    scene->AdoptRoot(std::move(detached));
    EXPECT_EQ(Journal(), (Lines{"template.Awake", "template.OnEnable"}));
}

}  // namespace
