#include "game/framework/StorageNotices.h"

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/TipsType.h"
#include "game/framework/UIManager.h"
#include "game/pages/TipsPage.h"

std::string StorageNotices::MovedAsideText(const std::string& path) {
    return "Your save file was damaged, so a new game has started. The old save was kept at " + path;
}

void StorageNotices::ShowStartNotices() {
    const std::filesystem::path moved = engine::StoredSettings::MovedAsideFile();
    if (!moved.empty() && !movedAsideShown) {
        movedAsideShown = true;
        if (TipsPage* page =
                UIManager::GetInstance().PushPage<TipsPage>({static_cast<int32_t>(TipsType::OK)}))
            page->InitTips("Save damaged", MovedAsideText(moved.string()), "OK", nullptr, "", nullptr);
        else
            engine::Log::Error("vok StorageNotices: the tips page could not open; the old save is at " +
                               moved.string());
    }
    // A run given no file at all (a tool, a test) has nothing to warn about.
    if (!engine::StoredSettings::IsOpen() && !engine::StoredSettings::DatabaseFile().empty()) {
        // Try once now, so a file that became usable since the start is not reported as failing.
        const bool saved = engine::StoredSettings::Save() && engine::StoredSettings::IsOpen();
        boardOpen = true;
        lastSaveFailed = false;
        if (!saved) OnSaved(false);
    }
    boardOpen = true;
}

void StorageNotices::OnSaved(bool saved) {
    if (saved || engine::StoredSettings::DatabaseFile().empty()) {
        lastSaveFailed = false;
        return;
    }
    if (lastSaveFailed) return;  // said once per failing spell, not at every change
    lastSaveFailed = true;
    engine::Log::Error(std::string("vok ") + kNotSavedText);
    // During loading the toast would be gone before the board shows: the board's opening says it.
    if (boardOpen) UIManager::GetInstance().ShowToast(kNotSavedText, 4.0f);
}

MUSTER_REGISTER_RESET("StorageNotices", Game, &StorageNotices::ResetForTests);

void StorageNotices::ResetForTests() {
    boardOpen = false;
    movedAsideShown = false;
    lastSaveFailed = false;
}
