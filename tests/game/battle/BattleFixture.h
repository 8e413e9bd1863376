// A headless scene with "Canvas" and "actorNode" and fighters built in code (a beat point, a life bar,
// a projectile template for the ranged ones), rows put straight into the state hub's tables. Attack
// clip events are called by hand, so each test decides when a swing lands. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../engine/assets/TestPackage.h"
#include "../support/GameReset.h"
#include "../support/RecordingAnalytics.h"
#include "../support/SceneWithoutPlane.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/battle/BattleEngine.h"
#include "game/battle/Role.h"
#include "game/data/DataManager.h"
#include "game/framework/UIManager.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"

class BattleFixture : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

  protected:
    static constexpr int32_t kMelee = 101;
    static constexpr int32_t kRanged = 201;

    void SetUp() override {
        game_test::ResetGameSingletons();
        harness = std::make_unique<harness::GameHarness>();
        ASSERT_TRUE(engine::StoredSettings::Open(dataFolder.path / "settings.db"));
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
        analytics = std::make_shared<RecordingAnalytics>();
        VelkController::platform = analytics;
        scene = &engine::SceneManager::CreateScene("StartScene");
        engine::GameObject* canvas = engine::GameObject::Create("Canvas", *scene);
        canvas->AddComponent<engine::ui::Canvas>();
        actorNode = engine::GameObject::Create("actorNode", *scene);
        UIManager::GetInstance().InitScene("StartScene");

        DataManager& dm = DataManager::GetInstance();
        dm.GetRoleData()[kMelee] = Row(kMelee, 1, 100.0, 20.0);
        dm.GetRoleData()[kRanged] = Row(kRanged, 2, 60.0, 15.0);
        StageData stage;
        stage.ID = 1;
        stage.bonus = 100.0;
        stage.bonusBuff = 1;
        stage.hpCoefficient = 1.0;
        stage.skip = true;
        dm.GetStageData()[1] = stage;
        stage.ID = 2;  // a win of stage 1 has a stage to advance to
        dm.GetStageData()[2] = stage;
        dm.ud.currentStage = 1;
    }
    void TearDown() override {
        harness.reset();
        game_test::ResetGameSingletons();
        engine::Assets::SetBuiltinRoot(std::filesystem::path());
    }

    static RoleData Row(int32_t id, int32_t type, double life, double attack) {
        RoleData row;
        row.ID = id;
        row.level = 1;
        row.fight = 10;
        row.type = type;
        row.lifeValue = life;
        row.attackValue = attack;
        row.attackDistance = type == 1 ? 1.5f : 6.0f;
        row.speed = 2.0f;
        row.radius = 0.5f;
        row.bulletRes = type == 2 ? "bullet" : "";
        row.bulletFlySpeed = 20.0f;
        return row;
    }

    // A fighter of row `id` at (x, 0, z), appended to its side's list.
    Role* Fighter(int32_t id, bool enemy, float x, float z, int32_t cell = 1) {
        engine::GameObject* object = engine::GameObject::Create("fighter", actorNode);
        engine::GameObject::Create("beatPos", object);
        engine::GameObject* canvas = engine::GameObject::Create("Canvas", object);
        engine::GameObject* life = engine::GameObject::Create("life", canvas);
        engine::GameObject* bg = engine::GameObject::Create("bg", life);
        bg->AddComponent<engine::ui::Image>();
        engine::GameObject::Create("lifebgRed", bg);
        engine::GameObject::Create("lifebgBlue", bg);
        engine::GameObject::Create("redLife", life)->AddComponent<engine::ui::Image>();
        engine::GameObject::Create("blueLife", life)->AddComponent<engine::ui::Image>();
        if (DataManager::GetInstance().GetRoleByID(id)->type == 2) {
            engine::GameObject* bullet = engine::GameObject::Create("bullet", object);
            bullet->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
            bullet->SetActive(false);
        }
        Role* role = object->AddComponent<Role>();
        role->Init(id, enemy, cell, {x, 0.0f, z});
        (enemy ? DataManager::GetInstance().enemyActors : DataManager::GetInstance().mySelfActors)
            .emplace_back(role);
        return role;
    }

    void StartBattle() {
        BattleEngine::GetInstance().InitBattle(DataManager::GetInstance().ud.currentStage);
        DataManager::GetInstance().gameStart = true;
    }
    // One battle frame the way the main page drives it: the engine's frame, then the engine's own frame.
    void BattleFrame(float dt = 1.0f / 60.0f) {
        if (DataManager::GetInstance().gameStart) BattleEngine::GetInstance().Update(dt);
        harness->Frames(1);
    }

    testing_assets::TempFolder dataFolder;
    std::unique_ptr<harness::GameHarness> harness;
    std::shared_ptr<RecordingAnalytics> analytics;
    engine::Scene* scene = nullptr;
    engine::GameObject* actorNode = nullptr;
};
