// The real game opened to the main page, with helpers to set the saved record and read the board.
// Pages the main page opens whose templates may not be built yet get a bare template, so that pushing
// them can be observed. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "../support/RealGameFixture.h"
#include "engine/app/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/storage/StoredSettings.h"
#include "game/battle/Role.h"
#include "game/board/ShowInfoPage.h"
#include "game/data/DataManager.h"
#include "game/framework/UIManager.h"

class BoardFixture : public RealGameFixture {
  protected:
    void SetUp() override {
        RealGameFixture::SetUp();
        engine::InstallBuiltinSceneLoader();  // the harness leaves scene loading to the app
        for (const char* name :
             {"NewRolePage", "ExtraCashPage", "OffLinePage", "HandBookPage", "SettingPage"})
            EnsurePageTemplate(name);
    }

    // Starts the game and waits until the main page has started.
    void OpenBoard() {
        ASSERT_TRUE(StartToBoard()) << "the main page never opened";
        ASSERT_NE(harness->Find("Canvas/ShowInfoPage"), nullptr);
        harness->Frames(2);
        page = harness->Find("Canvas/ShowInfoPage")->GetComponent<ShowInfoPage>();
        ASSERT_NE(page, nullptr);
    }
    // Changes the saved record and rebuilds the board from it, as a stage change does.
    void SetRecord(const std::function<void(UserData&)>& change) {
        change(DataManager::GetInstance().ud);
        DataManager::GetInstance().SaveUserData();
        page->IntScene();
        harness->Frames(1);
    }
    static UserData& Ud() { return DataManager::GetInstance().ud; }
    static std::map<int32_t, int32_t> Board() { return DataManager::GetInstance().ud.actorDict; }
    // The board cells of the player's fighters, as the scene holds them.
    static std::map<int32_t, int32_t> SceneBoard() {
        std::map<int32_t, int32_t> cells;
        for (auto& role : DataManager::GetInstance().mySelfActors)
            if (role && role->roleData != nullptr) cells[role->brickIndex] = role->roleData->ID;
        return cells;
    }
    bool Shown(const std::string& part) const {
        engine::GameObject* object = harness->Find("Canvas/ShowInfoPage//" + part);
        return object != nullptr && object->activeInHierarchy();
    }
    bool PageOpen(const std::string& name) const {
        return UIManager::GetInstance().GetActiveUIPageByName(name) != nullptr;
    }
    int PageCount(const std::string& name) const {
        int count = 0;
        if (const auto* pages = UIManager::GetInstance().GetScenePageInfo("StartScene"))
            for (const auto& p : *pages)
                if (p && p->GetPageName() == name) ++count;
        return count;
    }
    // Press on one cell, cross `over` in order, release: the cell events a drag raises.
    void DragCells(int32_t from, std::initializer_list<int32_t> over) {
        page->OnFloorPointerDown(from);
        for (int32_t cell : over) page->OnFloorPointerEnter(cell);
        page->OnFloorPointerUp(from);
        harness->Frames(1);
    }

    ShowInfoPage* page = nullptr;

  private:
    static void EnsurePageTemplate(const std::string& name) {
        const std::filesystem::path file =
            std::filesystem::path(MUSTER_BUILD_DIR) / "builtin" / "Prefab" / (name + ".json");
        if (std::filesystem::exists(file)) return;
        // Written aside and renamed, so test processes running side by side never read half a file.
        const std::filesystem::path aside = file.string() + "." + std::to_string(::getpid());
        std::ofstream(aside)
            << "{\"name\": \"" << name
            << "\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1], \"pivot\": [0.5, 0.5],"
               " \"pos\": [0, 0], \"size\": [0, 0]}}";
        std::filesystem::rename(aside, file);
    }
};
