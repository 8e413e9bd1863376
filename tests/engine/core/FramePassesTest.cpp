// The lists the frame keeps between hierarchy changes: the Update and LateUpdate passes (only the types
// that override them, in hierarchy order, as a snapshot of the phase) and the scene-wide lookups
// (Camera::main) that no longer walk the scene every frame. Changes made between frames and from inside
// a pass must show exactly when a fresh walk would have shown them.
#include <gtest/gtest.h>

#include <random>

#include "CoreTestSupport.h"
#include "engine/render/components/Camera.h"

using namespace engine;
using namespace coretest;

namespace {

class FramePasses : public CoreTest {};

// Overrides LateUpdate alone, so it belongs in one pass and not in the other. It notes a bare
// "late" without a label, which is the whole journal line the test expects.
class LateOnly final : public Component {
    MUSTER_COMPONENT(LateOnly)

  protected:
    void LateUpdate(float) override { Note("late"); }
};

// Overrides neither pass, so its FramePasses is 0 and it must not add a line to the journal.
class Quiet final : public Component {
    MUSTER_COMPONENT(Quiet)
};

// Declares no pass of its own and gets both from Recorder. It also serves as the subclass in the
// type lookup test, where its fixed label lets it be added without arguments.
class LoudRecorder final : public Recorder {
    MUSTER_COMPONENT(LoudRecorder)

  public:
    LoudRecorder() : Recorder("loud") {}
};

// Keeps the Update lines in journal order. The dot in the suffix matters: "a.LateUpdate" ends with
// "Update" but not with ".Update", so it is left out.
Lines UpdatesOf(const Lines& journal) {
    Lines updates;
    for (const std::string& line : journal)
        if (line.ends_with(".Update")) updates.push_back(line);
    return updates;
}

TEST_F(FramePasses, EachTypeTellsWhichPassesItOverrides) {
    // These components are bare temporaries without a GameObject, so the answer has to come from
    // the type alone.
    EXPECT_EQ(Recorder().FramePasses(), Component::kUpdatePass | Component::kLateUpdatePass);
    EXPECT_EQ(LoudRecorder().FramePasses(), Component::kUpdatePass | Component::kLateUpdatePass)
        << "an override in a base class counts";
    EXPECT_EQ(LateOnly().FramePasses(), Component::kLateUpdatePass);
    EXPECT_EQ(Quiet().FramePasses(), 0u);

    GameObject* object = GameObject::Create("o");
    object->AddComponent<Quiet>();
    object->AddComponent<LateOnly>();
    Frames(2);
    // The journal is compared as a whole: two frames give two lines from LateOnly, and any line
    // caused by Quiet would break the match.
    EXPECT_EQ(Journal(), (Lines{"late", "late"}));
}

TEST_F(FramePasses, ChangesMadeInsideUpdateShowFromTheNextFrameAsWithASnapshot) {
    struct Case {
        const char* name;
        // Both objects come after a in the order, so the change always happens before their own
        // turn in that frame.
        std::function<void(GameObject& b, GameObject& c)> act;  // run from a's Update in frame 1
        Lines frame1, frame2;
    };
    // The expectations follow one rule: the phase runs over the list as it stood at its start, but
    // skips what has since been switched off or destroyed. A disabled c is therefore missing at
    // once, while a b that is enabled again or a c that has moved changes the calls only in
    // frame2.
    const std::vector<Case> cases = {
        {"nothing",
         [](GameObject&, GameObject&) {},
         {"a.Update", "b.Update", "c.Update"},
         {"a.Update", "b.Update", "c.Update"}},
        {"b enabled again",
         [](GameObject& b, GameObject&) { b.SetActive(true); },
         {"a.Update", "c.Update"},
         {"a.Update", "b.Update", "c.Update"}},
        {"c disabled",
         [](GameObject&, GameObject& c) { c.SetActive(false); },
         {"a.Update", "b.Update"},
         {"a.Update", "b.Update"}},
        {"c moved before b",
         [](GameObject&, GameObject& c) { c.SetSiblingIndex(1); },
         {"a.Update", "b.Update", "c.Update"},
         {"a.Update", "c.Update", "b.Update"}},
        {"b destroyed",
         [](GameObject& b, GameObject&) { Object::Destroy(&b); },
         {"a.Update", "c.Update"},
         {"a.Update", "c.Update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One TEST_F runs all the cases, so each gets a fresh scene through a TearDown and SetUp
        // pair. TearDown comes first because the framework has already set the fixture up once,
        // and it will also do the last TearDown.
        TearDown();
        SetUp();
        GameObject* a = MakeRecorded("a");
        GameObject* b = MakeRecorded("b");
        GameObject* cObject = MakeRecorded("c");
        Frames(1);  // all started
        // This compares with the case's name, so renaming that case means changing this line too.
        // The std::string is needed, as two char pointers would be compared by address.
        const bool bStartsOff = std::string(c.name) == "b enabled again";
        if (bStartsOff) b->SetActive(false);
        // Runs one frame with b already off, so that the pass is in use without b before a's
        // Update brings it back.
        Frames(1);
        bool acted = false;
        a->GetComponent<Recorder>()->onEvent = [&](Recorder&, const std::string& event) {
            // The hook stays installed for the second measured frame, so the flag limits the
            // change to one run. Without it the "b destroyed" case would use b again after its
            // removal.
            if (event != "Update" || acted) return;
            acted = true;
            c.act(*b, *cObject);
        };
        Journal().clear();
        Frames(1);
        EXPECT_EQ(UpdatesOf(Journal()), c.frame1);
        Journal().clear();
        Frames(1);
        EXPECT_EQ(UpdatesOf(Journal()), c.frame2);
    }
}

// What a fresh walk calls: the recorders of the loaded scenes in hierarchy order, each object's own in
// the order they were added, active and enabled, not on their way out.
void ExpectedOrder(GameObject& object, const std::string& pass, Lines& out) {
    // Stops the whole branch, not just this object: children of an inactive or marked object are
    // not called either.
    if (!object.activeInHierarchy() || object.IsDestroyPending()) return;
    for (Recorder* r : object.GetComponents<Recorder>())
        if (r->enabled() && !r->IsDestroyPending()) out.push_back(r->label + "." + pass);
    for (int i = 0; i < object.childCount(); ++i) ExpectedOrder(*object.GetChild(i), pass, out);
}

// Computes the calls the next frame should make, in the shape PassesOf gives the journal: first
// the updates of all scenes, then the late updates. Two roots a and b give a.Update, b.Update,
// a.LateUpdate, b.LateUpdate.
Lines ExpectedPasses() {
    Lines updates, lates;
    for (Scene* s : SceneManager::ScenesInOrder())
        for (GameObject* root : s->GetRootGameObjects()) {
            ExpectedOrder(*root, "Update", updates);
            ExpectedOrder(*root, "LateUpdate", lates);
        }
    updates.insert(updates.end(), lates.begin(), lates.end());
    return updates;
}

// Sorts journal lines into the two passes and drops the others, such as Awake, Start or OnDisable.
// Within a pass the journal order is kept, and that order is what the comparison checks.
Lines PassesOf(const Lines& journal) {
    Lines updates, lates;
    for (const std::string& line : journal) {
        if (line.ends_with(".Update")) updates.push_back(line);
        if (line.ends_with(".LateUpdate")) lates.push_back(line);
    }
    updates.insert(updates.end(), lates.begin(), lates.end());
    return updates;
}

// Random moves, arrivals, additions, removals and switches across three scenes, between frames and from
// inside an Update: after each, the passes call exactly what a fresh walk of the scenes would, in its
// order, although most changes are taken in without one.
TEST_F(FramePasses, RandomHierarchyChangesKeepThePassesInWalkOrder) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TearDown();
        SetUp();
        Scene& second = SceneManager::CreateScene("Second");
        // The standard fixes the sequence of mt19937 for a given seed, so a failure can be
        // replayed from the seed in the trace.
        std::mt19937 random(seed);
        // Returns 0 to n - 1, and n must be above zero. Plain modulo gives the same picks with
        // each standard library, which the standard distributions do not promise.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Holds refs rather than pointers, since destroying one object also removes its
        // descendants, which may be listed here too.
        std::vector<Ref<GameObject>> objects;
        // One counter numbers both the objects and the recorders added later, so the labels built
        // from it differ from one another and a mismatch can be traced to its object.
        int made = 0;
        auto make = [&](GameObject* parent) {
            GameObject* o = MakeRecorded("o" + std::to_string(made++), parent);
            objects.emplace_back(o);
            return o;
        };
        // Six roots come first. Each of the next fourteen then hangs below a random earlier
        // object, which gives twenty objects in trees of varying depth.
        for (int i = 0; i < 6; ++i) make(nullptr);
        for (int i = 0; i < 14; ++i)
            make(objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))].Get());
        auto anyAlive = [&]() -> GameObject* {
            // Drops what is gone or marked before picking, so act() is not handed an object on its
            // way out. Once nothing is left the result is null, and act() makes a new root
            // instead.
            std::erase_if(objects, [](const Ref<GameObject>& o) { return !o || o->IsDestroyPending(); });
            return objects.empty()
                       ? nullptr
                       : objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))].Get();
        };
        auto act = [&] {
            GameObject* o = anyAlive();
            if (o == nullptr) {
                make(nullptr);
                return;
            }
            switch (pick(9)) {
                case 0: {  // a new parent elsewhere, or a root
                    GameObject* p = anyAlive();
                    // A parent from o's own subtree is passed over, because SetParent refuses
                    // cycles. One pick in four also skips the new parent and turns a child into a
                    // root.
                    if (p != nullptr && !p->IsChildOf(*o) && pick(4) != 0) {
                        o->SetParent(p);
                    } else if (o->parent() != nullptr) {
                        o->SetParent(nullptr);
                    }
                    break;
                }
                case 1:
                case 2:
                    // Index 0 gets extra weight: 1/4 directly plus 3/4 * 1/6 makes 3/8. Indices up
                    // to 5 may lie past the last sibling and are then clamped.
                    o->SetSiblingIndex(pick(4) == 0 ? 0 : pick(6));
                    break;
                case 3:
                    o->AddComponent<Recorder>(o->name() + "+" + std::to_string(made++));
                    break;
                case 4:
                    make(pick(3) == 0 ? nullptr : o);
                    break;
                case 5:
                    if (pick(2) == 0) {
                        // The deferred call leaves a marked object for the frame to remove, the
                        // immediate one takes it out now, possibly in the middle of an Update
                        // pass. The pass lists must cope with both.
                        Object::Destroy(o);
                    } else {
                        Object::DestroyImmediate(o);
                    }
                    break;
                case 6:
                    o->SetActive(!o->activeSelf());
                    break;
                // Moves roots only; for a child this step changes nothing.
                case 7:
                    if (o->parent() == nullptr)
                        SceneManager::MoveGameObjectToScene(o, pick(2) == 0 ? second : *scene);
                    break;
                case 8: {  // a whole copied subtree arrives
                    // The copy lands beside the original or below it. Only its top object joins
                    // the list of candidates, but the expected walk covers its descendants as
                    // well.
                    GameObject* copy = Object::Instantiate(*o, pick(2) == 0 ? o->parent() : o);
                    if (copy != nullptr) objects.emplace_back(copy);
                    break;
                }
            }
        };
        Frames(1);
        for (int step = 0; step < 60; ++step) {
            const bool fromInside = pick(3) == 0;
            if (fromInside) {
                // From the first recorder's Update; those changes show from the next frame on.
                Recorder* first = nullptr;
                // Runs at most once, as the step expression sets o to null: it takes one random
                // object and its first recorder. If there is none, the step ends without a frame.
                for (GameObject* o = anyAlive(); o != nullptr && first == nullptr; o = nullptr)
                    first = o->GetComponent<Recorder>();
                if (first == nullptr) continue;
                const int count = 1 + pick(3);
                first->onEvent = [&act, count](Recorder& self, const std::string& event) {
                    if (event != "Update") return;
                    // Clearing onEvent destroys this closure, and act() may destroy `self`: only locals
                    // from here on.
                    const int times = count;
                    auto* const actOnce = &act;
                    self.onEvent = nullptr;
                    for (int i = 0; i < times; ++i) (*actOnce)();
                };
                // The recorder may be destroyed during the frame, so it is reached through a ref
                // afterwards. If its Update did not run, for instance on an inactive object, the
                // hook is still set and has to be removed, or it would change the hierarchy inside
                // a later frame whose calls were already predicted.
                Ref<Recorder> keep(first);
                Frames(1);
                if (keep) keep->onEvent = nullptr;
                // This frame is not compared, because its changes happened while it ran. The next
                // step that acts between frames checks the state they left.
                continue;
            }
            const int count = 1 + pick(3);
            for (int i = 0; i < count; ++i) act();
            // New components start in this frame's Start pass and update in it.
            const Lines expected = ExpectedPasses();
            Journal().clear();
            Frames(1);
            ASSERT_EQ(PassesOf(Journal()), expected) << "step " << step;
        }
    }
}

TEST_F(FramePasses, TheMainCameraFollowsEveryChangeWithoutAFrame) {
    GameObject* first = GameObject::Create("first");
    GameObject* holder = GameObject::Create("holder");
    GameObject* second = GameObject::Create("second", holder);
    Camera* one = first->AddComponent<Camera>();
    Camera* two = second->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), one) << "the first in hierarchy order";

    struct Step {
        const char* name;
        std::function<void()> act;
        Camera* expected;
    };
    // The steps build on one another, so each expectation depends on the state left by those
    // before it. Neither the steps nor the checks run a frame, so Camera::main must notice each
    // change by itself.
    const std::vector<Step> steps = {
        {"first disabled", [&] { one->SetEnabled(false); }, two},
        {"first enabled", [&] { one->SetEnabled(true); }, one},
        {"second's holder moved first", [&] { holder->SetSiblingIndex(0); }, two},
        {"second not main", [&] { two->isMain = false; }, one},
        {"second main again, holder off",
         [&] {
             // The flag alone would make this camera the first again, since holder now leads the
             // roots. Switching holder off takes it out, and the other one is found.
             two->isMain = true;
             holder->SetActive(false);
         },
         one},
        {"second moved under first",
         [&] {
             // With holder active again, the camera moves below first, where a parent comes before
             // its child. Moving first to index 1 puts it behind holder, which has no camera left,
             // so the answer stays the same.
             holder->SetActive(true);
             second->SetParent(first);
             first->SetSiblingIndex(1);
         },
         one},
        {"first destroyed with second", [&] { Object::DestroyImmediate(first); }, nullptr},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Camera::main(), step.expected) << step.name;
    }
    // Cameras that arrive: added to a scene object, or inside a copied template.
    std::unique_ptr<GameObject> prefab = GameObject::CreateDetached("rig");
    // This camera lives in a detached tree. Only the one in the copy may be found, which the
    // parent check below confirms.
    GameObject::Create("lens", prefab.get())->AddComponent<Camera>();
    GameObject* rig = Object::Instantiate(*prefab);
    ASSERT_NE(Camera::main(), nullptr) << "a camera inside a copied template";
    EXPECT_EQ(Camera::main()->gameObject()->parent(), rig);
    Object::DestroyImmediate(rig);
    // The template still holds its own camera at this point, so null also shows that a detached
    // tree is not searched.
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* added = GameObject::Create("third")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), added) << "a camera added to a scene object";
}

TEST_F(FramePasses, TypeLookupsFindExactTypesAndSubclassesAlike) {
    GameObject* object = GameObject::Create("o");
    object->AddComponent<Quiet>();
    // Added before the plain Recorder on purpose: a lookup that preferred the exact type would
    // return the plain one, while the rule is to return the first match in add order.
    LoudRecorder* loud = object->AddComponent<LoudRecorder>();
    Recorder* plain = object->AddComponent<Recorder>("plain");
    EXPECT_EQ(object->GetComponent<LoudRecorder>(), loud);
    EXPECT_EQ(object->GetComponent<Recorder>(), loud) << "a subclass answers for its base, in add order";
    EXPECT_EQ(object->GetComponents<Recorder>(), (std::vector<Recorder*>{loud, plain}));
    EXPECT_EQ(object->GetComponents<LoudRecorder>().size(), 1u);
    EXPECT_EQ(object->GetComponent<Camera>(), nullptr);
    // Each component answers for the Component base, including Quiet, which no other lookup here
    // finds.
    EXPECT_EQ(object->GetComponents<Component>().size(), 3u);
}

}  // namespace
