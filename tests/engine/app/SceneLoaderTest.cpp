// Scenes by name from the built-in templates: roots in order under their own names, async loads at the
// end of a frame, missing or broken scenes logged without effect.
#include "engine/app/SceneLoader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "AppTestReset.h"
#include "engine/app/EngineModules.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/RenderComponents.h"

namespace engine {
namespace {

// Loads go through the scene manager, as in the running app, and use the build's own scenes until
// a test calls UseScenes.
class SceneLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the two installs, since it puts the engine's singletons back at
        // their defaults.
        folder = testing::ResetAppState(::testing::UnitTest::GetInstance()->current_test_info()->name());
        InstallEngineModules();
        InstallBuiltinSceneLoader();
    }
    void TearDown() override {
        Runtime::ResetForTests();
        std::filesystem::remove_all(folder);
    }
    // A built-in root of the test's own with these scene files.
    void UseScenes(std::initializer_list<std::pair<std::string, std::string>> files) {
        // The loader looks in a Scenes folder under the built-in root, so the files have to be
        // placed there.
        std::filesystem::create_directories(folder / "Scenes");
        // Each stream is a temporary that closes at the end of the statement, so the file is
        // complete before a scene is loaded from it.
        for (auto& [name, text] : files) std::ofstream(folder / "Scenes" / (name + ".json")) << text;
        // From here the build's own resources are out of reach for this test; the reset in the
        // next SetUp points the root back at them.
        Assets::SetBuiltinRoot(folder);
    }
    static std::vector<std::string> RootNames(const Scene& scene) {
        std::vector<std::string> names;
        for (GameObject* root : scene.GetRootGameObjects()) names.push_back(root->name());
        return names;
    }
    std::filesystem::path folder;
};

TEST_F(SceneLoaderTest, LoadsTheTemplatesChildrenAsRootsInOrder) {
    // The plain load takes effect before it returns, so the scene can be examined without running
    // a frame.
    SceneManager::LoadScene("RenderCheck");
    Scene* scene = SceneManager::GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name(), "RenderCheck");
    // The template's top object gives the scene its name and does not appear as a root; its
    // children do, in file order.
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"Main Camera", "Sun", "Ground", "Box", "Sphere",
                                                           "Cylinder", "Capsule", "Cone", "Canvas"}));
    GameObject* box = scene->FindRoot("Box");
    ASSERT_NE(box, nullptr);
    auto* renderer = box->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->shape(), render::PrimitiveShape::Box);
    EXPECT_FLOAT_EQ(renderer->shadowRadius(), 0.8f);
    EXPECT_FLOAT_EQ(renderer->GetFloat("_UseOutLine"), 1.0f);
    EXPECT_TRUE(renderer->isActiveAndEnabled());
    EXPECT_EQ(box->transform().localPosition(), Vector3(0.0f, 0.5f, 0.0f));
}

TEST_F(SceneLoaderTest, SingleReplacesAndAdditiveAdds) {
    UseScenes({{"A", R"({"name": "A", "children": [{"name": "a1"}, {"name": "a2"}]})"},
               {"B", R"({"name": "B", "children": [{"name": "b1"}]})"}});
    SceneManager::LoadScene("A");
    SceneManager::LoadScene("B", LoadSceneMode::Additive);
    ASSERT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(RootNames(*SceneManager::GetSceneByName("A")), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(RootNames(*SceneManager::GetSceneByName("B")), (std::vector<std::string>{"b1"}));
    // Without a mode the load replaces every open scene. That includes the B already there, so one
    // scene is left, not two or three.
    SceneManager::LoadScene("B");
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetSceneAt(0)->name(), "B");
}

TEST_F(SceneLoaderTest, AsyncLoadCompletesAtTheEndOfTheFrame) {
    UseScenes({{"A", R"({"name": "A", "children": [{"name": "a1"}]})"}});
    // The call just queues the load: the operation is not done and the scene cannot be found until
    // the frame has run.
    auto op = SceneManager::LoadSceneAsync("A");
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("A"), nullptr);
    // A single frame is enough to finish the load, with no app or window involved.
    Runtime::Tick(0.016f);
    EXPECT_TRUE(op->IsDone());
    ASSERT_NE(SceneManager::GetSceneByName("A"), nullptr);
    EXPECT_NE(GameObject::Find("a1"), nullptr);
}

TEST_F(SceneLoaderTest, MissingOrBrokenScenesLoadNothing) {
    // Broken stops in the middle of its JSON, while Nameless is valid JSON whose top object lacks
    // a name.
    UseScenes({{"Good", R"({"name": "Good", "children": [{"name": "g"}]})"},
               {"Broken", R"({"name": "Broken", "children": [{"name": )"},
               {"Nameless", R"({"children": [{"name": "x"}]})"}});
    // Loaded first so that there is something to lose: the loads below use the replacing mode, and
    // a failed one must leave this scene in place.
    SceneManager::LoadScene("Good");
    struct Case {
        std::string scene;
        std::string why;
    };
    // The last row would lead to Good.json, which exists, if it were joined to the folder as a
    // path. It is refused because of the name itself.
    const Case cases[] = {
        {"NoSuchScene", "no template Scenes/NoSuchScene.json"},
        {"Broken", "Scenes/Broken.json"},
        {"Nameless", "Scenes/Nameless.json"},
        {"../Scenes/Good", "not a scene name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        LogCapture log;
        SceneManager::LoadScene(c.scene);
        // Two messages are expected for a failure: the particular reason, and then the general
        // line with the scene's name.
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.why));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadScene: scene '" + c.scene + "' couldn't be loaded"));
        ASSERT_EQ(SceneManager::sceneCount(), 1);
        EXPECT_EQ(SceneManager::GetSceneAt(0)->name(), "Good");
        // The objects must survive as well as the scene's entry, so a failure has to be noticed
        // before the old scene is torn down.
        EXPECT_NE(GameObject::Find("g"), nullptr);
    }
}

}  // namespace
}  // namespace engine
