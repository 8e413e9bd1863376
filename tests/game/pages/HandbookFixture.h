// The handbook pages over the real built templates: a headless engine with the page scene ("StartScene"
// and its "Canvas"), the built-in folder of the build, a hand-made role table with the awkward rows (ids
// out of level order, an unlisted row, a row of an unknown type) and the texts of its names, and an
// optional content package with fighter pictures. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/assets/TestPackage.h"
#include "../support/GameReset.h"
#include "../support/RecordingAnalytics.h"
#include "../support/SceneWithoutPlane.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Image.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSprite.h"
#include "game/data/DataManager.h"
#include "game/framework/ResourcesManager.h"
#include "game/framework/UIManager.h"
#include "game/services/VelkController.h"
#include "harness/GameHarness.h"

class HandbookFixture : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes
    // Most cases mount no pictures: each card icon the page asks for is missing, and the assets say so.
    engine::LogCapture missingPictures{std::vector<std::string>{"(no package is mounted)"}};

  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        engine::ui::UiSprite::ClearCacheForTests();
        game = std::make_unique<harness::GameHarness>();
        ASSERT_TRUE(engine::StoredSettings::Open(dataFolder.path / "settings.db"));
        engine::Assets::SetBuiltinRoot(std::filesystem::path(MUSTER_BUILD_DIR) / "builtin");
        analytics = std::make_shared<RecordingAnalytics>();
        VelkController::platform = analytics;
        scene = &engine::SceneManager::CreateScene("StartScene");
        engine::GameObject::Create("Canvas", *scene)->AddComponent<engine::ui::Canvas>();
        UIManager::GetInstance().InitScene("StartScene");
        FillTables();
    }
    void TearDown() override {
        for (const engine::LogRecord& r : missingPictures.Records())
            EXPECT_EQ(r.level, engine::LogLevel::Warning) << r.text;
        game.reset();
        game_test::ResetGameSingletons();
        engine::Assets::UnmountPackage();
        engine::ui::UiSprite::ClearCacheForTests();
        engine::Assets::SetBuiltinRoot(std::filesystem::path());
    }

    static RoleData Row(int32_t id, int32_t level, int32_t type, int32_t lowerId, double life, double attack,
                        bool card = true) {
        RoleData row;
        row.ID = id;
        row.level = level;
        row.type = type;
        row.lowerId = lowerId;
        row.roleName = 1000 + id;
        row.lifeValueShow = life;
        row.attackValueShow = attack;
        row.icon = "Icons/Role" + std::to_string(id) + ".png";
        row.iconoff = "Icons/Role" + std::to_string(id) + "_off.png";
        row.card = card;
        return row;
    }
    // Melee levels 1-5 (ids 104 and 105 swapped against their levels), ranged levels 1-3, a melee row
    // left out of the handbook and a listed row of a third type.
    void FillTables() {
        DataManager& dm = DataManager::GetInstance();
        const std::vector<RoleData> rows = {
            Row(101, 1, 1, 0, 100, 20),       Row(102, 2, 1, 101, 400, 40),
            Row(103, 3, 1, 102, 1000, 150),   Row(104, 5, 1, 105, 12500, 300),
            Row(105, 4, 1, 103, 2600, 162.5), Row(150, 2, 1, 101, 300, 30, false),
            Row(201, 1, 2, 0, 80, 25),        Row(202, 2, 2, 201, 160, 50),
            Row(203, 3, 2, 202, 320, 100),    Row(301, 1, 3, 0, 10, 10),
        };
        for (const RoleData& row : rows) {
            dm.GetRoleData()[row.ID] = row;
            Language name;
            name.ID = row.roleName;
            name.English = "Fighter " + std::to_string(row.ID);
            dm.GetLanguageData()[name.ID] = name;
        }
    }
    // Mounts a content package holding `picture` (a 4x4 red square unless given) at each of `paths`
    // (under the package prefix).
    void MountPictures(
        const std::vector<std::string>& paths,
        const engine::render::Image& picture = engine::render::Image(4, 4, glm::u8vec4(200, 60, 40, 255))) {
        const std::filesystem::path png = dataFolder.path / "picture.png";
        ASSERT_TRUE(picture.WritePng(png.string()));
        std::ifstream in(png, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::map<std::string, std::string> entries;
        for (const std::string& path : paths) entries[ResourcesManager::kPackagePrefix + path] = bytes;
        ASSERT_TRUE(engine::Assets::MountPackage(dataFolder.Zip("indata", entries)));
    }
    void SetMaxLevels(int32_t shortMax, int32_t longMax) {
        DataManager::GetInstance().ud.shortMaxLevel = shortMax;
        DataManager::GetInstance().ud.longMaxLevel = longMax;
    }
    int PageCount() {
        const UIManager::PageList* pages = UIManager::GetInstance().GetScenePageInfo("StartScene");
        return pages == nullptr ? -1 : static_cast<int>(pages->size());
    }

    testing_assets::TempFolder dataFolder;
    std::unique_ptr<harness::GameHarness> game;
    std::shared_ptr<RecordingAnalytics> analytics;
    engine::Scene* scene = nullptr;
};
