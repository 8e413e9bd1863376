// A headless engine with one scene ("StartScene", a "Canvas" root) and a built-in folder that tests
// fill with page templates, for the UI manager's tests. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../engine/assets/TestPackage.h"
#include "../support/SceneWithoutPlane.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "game/data/DataManager.h"
#include "game/framework/EventManager.h"
#include "game/framework/UIManager.h"
#include "harness/GameHarness.h"

class UIManagerFixture : public ::testing::Test {
    game_test::SceneWithoutPlane noPlane;  // first, so it outlives everything the test makes

  protected:
    void SetUp() override {
        Reset();
        // Settings go to a temporary folder, so no real ones are touched. A failure here ends
        // SetUp, and the test body does not run with scene and canvas still null.
        ASSERT_TRUE(engine::StoredSettings::Open(dataFolder.path / "settings.db"));
        engine::Assets::SetBuiltinRoot(builtin.path);
        scene = &engine::SceneManager::CreateScene("StartScene");
        canvas = MakeCanvas(*scene);
    }
    void TearDown() override {
        Reset();
        // The template folder is removed together with the fixture, so the static root must not go
        // on naming it.
        engine::Assets::SetBuiltinRoot(std::filesystem::path());
    }
    static void Reset() {
        UIManager::ResetForTests();
        DataManager::ResetForTests();
        EventManager::ResetForTests();
        // Static and changed by tests, so it is put back to 0.2 s each time.
        UIManager::scaleAnimationTime = 0.2f;
    }
    static engine::GameObject* MakeCanvas(engine::Scene& target) {
        // The name matters: the manager finds the canvas by it and reports that there is none
        // after a rename.
        engine::GameObject* object = engine::GameObject::Create("Canvas", target);
        object->AddComponent<engine::ui::Canvas>();
        return object;
    }
    // Writes a page template at `path` (".json" added).
    void Template(const std::string& path, const std::string& json) { builtin.Write(path + ".json", json); }

    UIManager& ui() { return UIManager::GetInstance(); }
    // Gives -1 when the scene has no page list and 0 when the list is there but empty.
    int PageCount() {
        const UIManager::PageList* pages = ui().GetScenePageInfo("StartScene");
        return pages == nullptr ? -1 : static_cast<int>(pages->size());
    }

    // Declared first, so it is built before the other members and destroyed after them.
    harness::GameHarness game;
    testing_assets::TempFolder builtin;
    testing_assets::TempFolder dataFolder;
    engine::Scene* scene = nullptr;
    engine::GameObject* canvas = nullptr;
};
