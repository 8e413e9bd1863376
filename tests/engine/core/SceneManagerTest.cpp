/*
 * Checks how scenes are loaded, unloaded, activated and ordered, and what happens to objects moved
 * to the persistent scene. The fixture's listeners and the recorded objects write to one journal,
 * so a test can compare scene events and object callbacks as a single sequence. Plain loads and
 * unloads called between frames take effect at once, while those requested inside a frame, and the
 * async ones, wait for the end of a frame. Several tests clear the journal after their setup, so
 * that only the step under test is compared.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

using namespace engine;
using namespace coretest;

namespace {

class Scenes : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        SceneManager::sceneLoaded().Add(
            [](Scene& s, LoadSceneMode mode) { Note("loaded " + s.name() + " " + LoadSceneModeName(mode)); });
        SceneManager::sceneUnloaded().Add([](Scene& s) { Note("unloaded " + s.name()); });
        SceneManager::activeSceneChanged().Add([](Scene* previous, Scene* next) {
            // Either side can be null: there is no previous scene once it has been unloaded, and
            // "-" stands for that in the journal.
            Note("active " + (previous ? previous->name() : std::string("-")) + " -> " +
                 (next ? next->name() : std::string("-")));
        });
        // Scenes by name: each gets one recorded root named after it.
        SceneManager::SetSceneLoader([](Scene& s) {
            // Returning false reports a failed load, which the test of bad requests relies on.
            if (s.name() == "Missing") return false;
            MakeRecorded(s.name() + ".root");  // lands in the scene being loaded
            return true;
        });
    }
};

TEST_F(Scenes, UnloadDestroysTheSceneButDontDestroyOnLoadObjectsSurvive) {
    GameObject* keeper = MakeRecorded("keeper");
    SceneManager::DontDestroyOnLoad(keeper);
    GameObject* local = MakeRecorded("local");
    MakeRecorded("local.child", local);
    Ref<GameObject> keeperRef(keeper);
    Ref<GameObject> localRef(local);
    Ref<Scene> sceneRef(scene);
    // Drops the lines written while the objects were created; the comparison below is exact and
    // would fail on them.
    Journal().clear();

    SceneManager::UnloadScene(*scene);
    // Both objects are disabled, parent before child, before either is destroyed, and the scene is
    // reported last. There is no "active" line, although no active scene is left afterwards.
    EXPECT_EQ(Journal(), (Lines{"local.OnDisable", "local.child.OnDisable", "local.OnDestroy",
                                "local.child.OnDestroy", "unloaded Main"}));
    EXPECT_FALSE(localRef);
    EXPECT_FALSE(sceneRef);
    EXPECT_TRUE(keeperRef.IsAlive());
    EXPECT_EQ(keeper->scene(), &SceneManager::PersistentScene());
    EXPECT_EQ(SceneManager::GetActiveScene(), nullptr);
    // The persistent scene is not counted, even though it still holds keeper.
    EXPECT_EQ(SceneManager::sceneCount(), 0);
    Journal().clear();
    // No frame has run since keeper was created, so its Start is still due and comes before its
    // first Update.
    Frames(1);
    EXPECT_EQ(Journal(), (Lines{"keeper.Start", "keeper.Update", "keeper.LateUpdate"}));
}

TEST_F(Scenes, SingleLoadReplacesEveryOtherSceneInAFixedOrder) {
    MakeRecorded("old");
    SceneManager::CreateScene("Extra");
    GameObject* keeper = MakeRecorded("keeper");
    SceneManager::DontDestroyOnLoad(keeper);
    Journal().clear();

    SceneManager::LoadScene("Level");
    // The new scene's objects wake before the old ones go. Main and Extra are then unloaded in the
    // order they were created, and only after that does Level become active, so the previous scene
    // is already null. The "loaded" line comes last, and keeper has no line because it isn't
    // touched.
    EXPECT_EQ(Journal(),
              (Lines{"Level.root.Awake", "Level.root.OnEnable", "old.OnDisable", "old.OnDestroy",
                     "unloaded Main", "unloaded Extra", "active - -> Level", "loaded Level Single"}));
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    Scene* level = SceneManager::GetActiveScene();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name(), "Level");
    EXPECT_NE(level->FindRoot("Level.root"), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_EQ(GameObject::Create("fresh")->scene(), level) << "new objects go to the active scene";
}

TEST_F(Scenes, AdditiveLoadKeepsTheActiveSceneAndSetActiveSceneNotifies) {
    SceneManager::LoadScene("Overlay", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene(), scene);
    EXPECT_EQ(JournalWith("loaded"), (Lines{"loaded Overlay Additive"}));
    Scene* overlay = SceneManager::GetSceneByName("Overlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(SceneManager::SetActiveScene(*overlay));
    // A single line shows that the additive load itself announced no change of active scene.
    EXPECT_EQ(JournalWith("active"), (Lines{"active Main -> Overlay"}));
    EXPECT_EQ(GameObject::Create("x")->scene(), overlay);

    // Must exist before the refused call, because an error line without a capture fails the test.
    LogCapture log;
    EXPECT_FALSE(SceneManager::SetActiveScene(SceneManager::PersistentScene()));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "DontDestroyOnLoad"));

    SceneManager::UnloadScene(*overlay);
    EXPECT_EQ(SceneManager::GetActiveScene(), scene) << "the first remaining scene takes over";
    // Overlay is already gone when Main takes over, so the listener gets null as the previous
    // scene.
    EXPECT_EQ(JournalWith("active").back(), "active - -> Main");
}

TEST_F(Scenes, BadRequestsAreLoggedAndChangeNothing) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    LogCapture log;
    // Only a root can move. The child stays in its scene, and the warning gives its path from the
    // root.
    SceneManager::DontDestroyOnLoad(child);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "only works for root objects: 'parent/child'"));
    EXPECT_EQ(child->scene(), scene);

    // A successful load in the default mode would replace Main. As the loader fails, Main has to
    // stay active, and the count of 1 shows that the failed scene isn't kept either.
    SceneManager::LoadScene("Missing");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "scene 'Missing' couldn't be loaded"));
    EXPECT_EQ(SceneManager::GetActiveScene(), scene);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_TRUE(JournalWith("loaded").empty());

    SceneManager::UnloadScene(SceneManager::PersistentScene());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "persistent scene cannot be unloaded"));
}

TEST_F(Scenes, LoadsRequestedDuringAFrameHappenAtItsEnd) {
    GameObject* trigger = MakeRecorded("trigger");
    bool stillHereInLateUpdate = false;
    trigger->GetComponent<Recorder>()->onEvent = [&](Recorder& self, const std::string& event) {
        // Loading right here would destroy the trigger while its own Update is still running. The
        // request is held until the frame ends, so LateUpdate still finds the old scene loaded.
        if (event == "Update") SceneManager::LoadScene("Next");
        if (event == "LateUpdate") stillHereInLateUpdate = self.gameObject()->scene()->isLoaded();
    };
    Frames(1);
    EXPECT_TRUE(stillHereInLateUpdate) << "the requesting object outlives its own frame";
    ASSERT_NE(SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
    EXPECT_EQ(GameObject::Find("trigger"), nullptr);
}

TEST_F(Scenes, AsyncLoadAndUnloadCompleteAtTheEndOfAFrame) {
    auto load = SceneManager::LoadSceneAsync("Async", LoadSceneMode::Additive);
    EXPECT_FALSE(load->IsDone());
    // Until the load completes, the scene can't be found by name either.
    EXPECT_EQ(SceneManager::GetSceneByName("Async"), nullptr);
    Frames(1);
    EXPECT_TRUE(load->IsDone());
    Scene* loaded = SceneManager::GetSceneByName("Async");
    ASSERT_NE(loaded, nullptr);

    auto unload = SceneManager::UnloadSceneAsync(*loaded);
    EXPECT_FALSE(unload->IsDone());
    Frames(1);
    EXPECT_TRUE(unload->IsDone());
    // Looked up by name again, since the pointer in loaded must not be used once its scene is
    // unloaded.
    EXPECT_EQ(SceneManager::GetSceneByName("Async"), nullptr);
}

}  // namespace

namespace {

// The order of scenes is held in place for a handful and spills to the heap beyond: the same order
// either way, the persistent scene last.
TEST_F(Scenes, SceneOrderHoldsAnyNumberOfScenesInLoadOrder) {
    // The persistent scene adds one entry, so the lists hold 2, 8, 9 and 13 scenes.
    for (int count : {1, 7, 8, 12}) {
        SCOPED_TRACE(count);
        // Each round starts without scenes; otherwise the fixture's Main or the previous round's
        // scenes would show up in names.
        SceneManager::ResetForTests();
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i) {
            expected.push_back("S" + std::to_string(i));
            SceneManager::CreateScene(expected.back());
        }
        GameObject* keeper = GameObject::Create("keeper");
        SceneManager::DontDestroyOnLoad(keeper);
        expected.push_back(SceneManager::PersistentScene().name());
        std::vector<std::string> names;
        for (Scene* s : SceneManager::ScenesInOrder()) names.push_back(s->name());
        EXPECT_EQ(names, expected);
        EXPECT_EQ(SceneManager::ScenesInOrder().size(), expected.size());
    }
}

}  // namespace
