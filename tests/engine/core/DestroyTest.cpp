/*
 * Checks what destroying an object or a component does to refs, to the callbacks and to the
 * hierarchy. Most tests build objects with MakeRecorded, ask for the destroy directly or from a
 * Recorder's onEvent hook, run frames and compare the journal with the exact callback order. Refs
 * are taken while their targets live, because a raw pointer may no longer be read once the removal
 * has run. The journal outlives the recorders that wrote to it, so it can be read after they are
 * gone.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

using namespace engine;
using namespace coretest;

namespace {

class Destruction : public CoreTest {};

TEST_F(Destruction, DestroyIsDeferredToTheFrameEndAndRefsReadNullAfterwards) {
    GameObject* victim = MakeRecorded("victim");
    MakeRecorded("victim.child", victim);
    GameObject* killer = MakeRecorded("killer");
    Ref<GameObject> victimRef(victim);
    Ref<Recorder> childRecorder(victim->GetChild(0)->GetComponent<Recorder>());
    bool seenInLateUpdate = false;
    bool aliveInLateUpdate = true;
    killer->GetComponent<Recorder>()->onEvent = [&](Recorder&, const std::string& event) {
        // The victim was made before the killer, so its own Update has already run when this mark
        // is set. That is why the journal below still holds its Update line but no LateUpdate.
        if (event == "Update") Object::Destroy(victimRef.Get());
        if (event == "LateUpdate") {
            // The two reads differ on purpose: the bool conversion tells whether the object still
            // exists, while IsAlive also turns false for one that is marked for destruction.
            seenInLateUpdate = static_cast<bool>(victimRef);
            aliveInLateUpdate = victimRef.IsAlive();
        }
    };
    Frames(1);  // Start: everyone; killer's Update destroys victim
    EXPECT_TRUE(seenInLateUpdate) << "the object stays readable until the frame ends";
    EXPECT_FALSE(aliveInLateUpdate) << "but it is no longer alive from the Destroy call on";
    EXPECT_FALSE(victimRef);
    EXPECT_TRUE(victimRef == nullptr);
    EXPECT_FALSE(childRecorder) << "refs into the subtree go too";
    EXPECT_EQ(scene->FindRoot("victim"), nullptr);

    // Updated before the killer ran; after Destroy no LateUpdate.
    EXPECT_EQ(
        JournalWith("victim"),
        (Lines{"victim.Awake", "victim.OnEnable", "victim.child.Awake", "victim.child.OnEnable",
               "victim.Start", "victim.child.Start", "victim.Update", "victim.child.Update",
               "victim.OnDisable", "victim.child.OnDisable", "victim.OnDestroy", "victim.child.OnDestroy"}));
}

TEST_F(Destruction, ComponentsDestroyedBeforeTheirTurnGetNoUpdateThatFrame) {
    GameObject* killer = MakeRecorded("killer");
    GameObject* later = MakeRecorded("later");
    // Both objects start in this frame, before the hook is set. The next frame then shows the
    // destroy alone, without Awake or Start lines mixed in.
    Frames(1);
    killer->GetComponent<Recorder>()->onEvent = [&](Recorder&, const std::string& event) {
        if (event == "Update") Object::Destroy(later);
    };
    Journal().clear();
    Frames(1);
    // "later" stands behind the killer in the order, so the mark is set before its turn comes:
    // neither Update nor LateUpdate may appear.
    EXPECT_EQ(JournalWith("later"), (Lines{"later.OnDisable", "later.OnDestroy"}));
}

TEST_F(Destruction, DelayedDestroyWaitsForTheGameClock) {
    GameObject* toast = MakeRecorded("toast");
    Ref<GameObject> ref(toast);
    Object::Destroy(toast, 1.0f);
    Frames(3, 0.25f);  // 0.75 s
    EXPECT_TRUE(ref.IsAlive()) << "keeps working until its time";
    EXPECT_EQ(JournalWith("toast.Update").size(), 3u);
    Runtime::SetPaused(true);
    // Four paused frames of 0.25 s would bring the total from 0.75 s to 1.75 s, well past the
    // deadline, if they counted.
    Frames(4, 0.25f);
    EXPECT_TRUE(ref) << "the game clock stood still";
    Runtime::SetPaused(false);
    // 0.75 + 0.25 reaches 1.0 exactly. A quarter is an exact binary fraction, so no rounding can
    // leave the sum just short of the deadline.
    Frames(1, 0.25f);
    EXPECT_FALSE(ref);
}

TEST_F(Destruction, DestroyingAComponentKeepsItsObject) {
    GameObject* holder = MakeRecorded("first");
    auto* second = holder->AddComponent<Recorder>("second");
    Ref<Recorder> secondRef(second);
    Object::Destroy(second);
    // The mark is set by the call itself. The component stays readable through the raw pointer
    // until the frame below removes it.
    EXPECT_TRUE(second->IsDestroyPending());
    Frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(holder->componentCount(), 1);
    // The component woke when it was added, so it gets its closing pair. It was marked before its
    // first frame, so Start and Update are missing in between.
    EXPECT_EQ(JournalWith("second"),
              (Lines{"second.Awake", "second.OnEnable", "second.OnDisable", "second.OnDestroy"}));
    EXPECT_EQ(JournalWith("first.Update").size(), 1u);
}

TEST_F(Destruction, ComponentsThatNeverWokeGetNoOnDestroy) {
    GameObject* sleeping = MakeRecorded("sleeping");
    // The order of these steps matters. "sleeping" has woken by the time it is switched off,
    // whereas the child below is created under an inactive parent, so its recorder gets no Awake
    // and hence nothing to close.
    sleeping->SetActive(false);
    GameObject* neverAwake = GameObject::Create("never", sleeping);
    neverAwake->AddComponent<Recorder>("never");
    Object::Destroy(sleeping);
    Frames(1);
    EXPECT_EQ(JournalWith("sleeping"),
              (Lines{"sleeping.Awake", "sleeping.OnEnable", "sleeping.OnDisable", "sleeping.OnDestroy"}));
    EXPECT_TRUE(JournalWith("never").empty());
}

TEST_F(Destruction, ObjectsDestroyedFromOnDestroyGoInTheSameFrame) {
    GameObject* first = MakeRecorded("first");
    GameObject* second = MakeRecorded("second");
    Ref<GameObject> secondRef(second);
    first->GetComponent<Recorder>()->onEvent = [&](Recorder&, const std::string& event) {
        // This request arrives while the frame is already removing "first". The single frame below
        // has to take it in as well, or secondRef would still be set.
        if (event == "OnDestroy") Object::Destroy(secondRef.Get());
    };
    Object::Destroy(first);
    Frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(scene->rootCount(), 0);
}

TEST_F(Destruction, DestroyImmediateRemovesAtOnce) {
    GameObject* parent = MakeRecorded("parent");
    GameObject* child = MakeRecorded("child", parent);
    Ref<GameObject> childRef(child);
    // No frame runs in this test, so the cleared ref, the child count and the closing callbacks
    // must all come from this call.
    Object::DestroyImmediate(child);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(parent->childCount(), 0);
    EXPECT_EQ(JournalWith("child"),
              (Lines{"child.Awake", "child.OnEnable", "child.OnDisable", "child.OnDestroy"}));
}

TEST_F(Destruction, BadTargetsAreLoggedAndChangeNothing) {
    LogCapture log;
    // The casts give the null pointer a type, so both an object and a component pointer are tried.
    // Each call logs one warning, which makes the two counted below.
    Object::Destroy(static_cast<GameObject*>(nullptr));
    Object::DestroyImmediate(static_cast<Component*>(nullptr));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);

    auto detached = GameObject::CreateDetached("owned");
    // The smart pointer owns this root. Deleting it here would leave that pointer dangling, so the
    // call is refused and the name can still be read afterwards.
    Object::DestroyImmediate(detached.get());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'owned' is the root of a detached tree"));
    EXPECT_EQ(detached->name(), "owned");
}

// Pending marks come and go all game long (the checks skip all looking while none is left): each one
// reaches exactly the subtree destroyed, from the call to the removal, and a mark left on an object
// that could not be removed never spreads to others or hides the next one.
TEST_F(Destruction, PendingMarksCoverTheDestroyedSubtreeUntilItsRemovalRoundAfterRound) {
    LogCapture log;
    auto detached = GameObject::CreateDetached("owned");
    // The plain pass has to come first, because the mark set in the second pass cannot be taken
    // back. Both passes then run the same rounds and must give the same answers.
    for (bool strayMark : {false, true}) {
        SCOPED_TRACE(strayMark);
        if (strayMark) Object::Destroy(detached.get());  // refused, but marked for good
        for (int round = 0; round < 3; ++round) {
            GameObject* parent = MakeRecorded("parent");
            GameObject* child = MakeRecorded("parent.child", parent);
            GameObject* other = MakeRecorded("other");
            Frames(1);
            Component* childPart = child->GetComponent<Recorder>();
            EXPECT_FALSE(childPart->IsDestroyPending());
            EXPECT_FALSE(other->IsDestroyPending());
            // Rounds 0 and 2 destroy the whole subtree, round 1 only one component. Each kind thus
            // follows the other and would notice a mark left behind by it.
            if (round == 1) {
                Object::Destroy(childPart);  // the component alone
            } else {
                Object::Destroy(parent);
            }
            EXPECT_TRUE(childPart->IsDestroyPending());
            // A mark on the parent covers the child object and its component. A mark on the
            // component does not climb to its object, so round 1 expects false here.
            EXPECT_EQ(child->IsDestroyPending(), round != 1);
            EXPECT_FALSE(other->IsDestroyPending());
            EXPECT_FALSE(other->GetComponent<Recorder>()->IsDestroyPending());
            Frames(1);
            if (round == 1) {
                EXPECT_FALSE(child->IsDestroyPending()) << "the object of a removed component stays";
                // In round 1 the parent has outlived the frame, so it is removed by hand and the
                // next round starts without leftovers.
                Object::DestroyImmediate(parent);
            }
            Object::DestroyImmediate(other);
        }
        EXPECT_EQ(detached->IsDestroyPending(), strayMark);
    }
}

TEST_F(Destruction, RefsCompareByIdentityAndCopyCheaply) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    auto* recorder = a->AddComponent<Recorder>("a");
    Ref<GameObject> refA(a);
    Ref<GameObject> copy = refA;
    Ref<Component> asBase(recorder);
    Ref<Recorder> typed(recorder);
    EXPECT_TRUE(copy == refA);
    EXPECT_FALSE(refA == Ref<GameObject>(b));
    // The refs have different static types but point at one component, so the comparison must go
    // by the object and not by the type of the ref.
    EXPECT_TRUE(asBase == typed);
    // Equal refs must hash alike, or a hashed container could miss an entry when it is looked up
    // through a copy.
    EXPECT_EQ(std::hash<Ref<GameObject>>()(copy), std::hash<Ref<GameObject>>()(refA));
    EXPECT_EQ(typed->label, "a");
    EXPECT_FALSE(Ref<GameObject>());

    Object::DestroyImmediate(a);
    EXPECT_TRUE(copy == refA) << "identity survives the object";
    // Both statements hold together: a ref to a dead object reads as null, yet it still equals the
    // refs that pointed at the same object.
    EXPECT_TRUE(copy == nullptr);
    EXPECT_FALSE(typed);
}

}  // namespace
