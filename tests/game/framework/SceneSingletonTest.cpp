/*
 * Checks how a component class provides its one instance: a held object is returned, else one
 * placed in a scene is adopted, else a new game object is created that outlives scene changes. The
 * held pointer is static for each class, so the fixture clears it for both test classes along with
 * the runtime. Log captures tell the paths apart, because adopting an object writes a line while
 * creating one or returning the held one does not.
 */
#include "game/framework/SceneSingleton.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::SceneManager;

namespace {

class Config : public SceneSingleton<Config> {
    MUSTER_COMPONENT(Config)
};

// Reads its own Instance while it is being created, as a manager's Awake may.
class EagerConfig : public SceneSingleton<EagerConfig> {
    MUSTER_COMPONENT(EagerConfig)

  public:
    EagerConfig* seenInAwake = nullptr;

  protected:
    // Runs while the outer Instance() call is still creating this component, so the inner call has
    // to find it rather than create a second one.
    void Awake() override { seenInAwake = Instance(); }
};

class SceneSingletonTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        engine::Runtime::ResetForTests();
        // The held pointers are static and would otherwise outlast the objects they point to.
        Config::ResetInstanceForTests();
        EagerConfig::ResetInstanceForTests();
    }
};

}  // namespace

TEST_F(SceneSingletonTest, WithoutOneInTheSceneItCreatesAnObjectThatSurvivesSceneChanges) {
    SceneManager::CreateScene("Main");
    LogCapture log;
    Config* config = Config::Instance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->gameObject()->name(), "(Singleton) Config");
    EXPECT_TRUE(config->gameObject()->scene()->IsPersistent());
    EXPECT_TRUE(log.Records().empty());

    // The created object lives in the persistent scene, so unloading "Main" leaves it alone.
    SceneManager::UnloadScene(*SceneManager::GetSceneByName("Main"));
    EXPECT_EQ(Config::Instance(), config);
    EXPECT_EQ(SceneManager::FindObjectsOfType<Config>().size(), 1u);
}

TEST_F(SceneSingletonTest, AnObjectPlacedInTheSceneIsFoundAndNamedOnce) {
    SceneManager::CreateScene("Main");
    GameObject* placed = GameObject::Create("GameConfig");
    Config* own = placed->AddComponent<Config>();

    LogCapture log;
    EXPECT_EQ(Config::Instance(), own);
    // Only the read that adopts the object logs, and it names the object; the second read below
    // finds it already held and stays silent.
    EXPECT_EQ(log.Records().size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "单例已经创建过了 GameConfig"));

    log.Clear();
    EXPECT_EQ(Config::Instance(), own);
    EXPECT_TRUE(log.Records().empty());
    EXPECT_EQ(SceneManager::FindObjectsOfType<Config>().size(), 1u);
}

TEST_F(SceneSingletonTest, TwoPlacedObjectsAreAnErrorAndTheFirstIsKept) {
    SceneManager::CreateScene("Main");
    Config* first = GameObject::Create("First")->AddComponent<Config>();
    GameObject::Create("Second")->AddComponent<Config>();

    LogCapture log;
    EXPECT_EQ(Config::Instance(), first);
    // With two candidates the error takes the place of the usual information line, and the one
    // created first is kept.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "不能重复创建单例"));
    EXPECT_FALSE(log.Contains("单例已经创建过了"));
}

TEST_F(SceneSingletonTest, AfterTheHeldObjectIsDestroyedTheNextReadCreatesAnother) {
    Config* first = GameObject::Create("GameConfig")->AddComponent<Config>();
    {
        LogCapture log;
        ASSERT_EQ(Config::Instance(), first);
    }
    // Destroys at once rather than at the end of a frame, so the next read meets a held object
    // that is already gone.
    engine::Object::DestroyImmediate(first->gameObject());
    Config* second = Config::Instance();
    ASSERT_NE(second, nullptr);
    // The generated name proves this is a new object; comparing addresses would not, since memory
    // can be reused.
    EXPECT_EQ(second->gameObject()->name(), "(Singleton) Config");
}

TEST_F(SceneSingletonTest, AReadFromTheComponentsOwnAwakeGetsTheComponentBeingCreated) {
    LogCapture log;
    EagerConfig* config = EagerConfig::Instance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->seenInAwake, config);
    EXPECT_EQ(EagerConfig::Instance(), config);
    EXPECT_EQ(SceneManager::FindObjectsOfType<EagerConfig>().size(), 1u);
}
