// What the player is told about the save file: a damaged one kept aside (once, naming where), and a
// store that cannot write (a toast, which stops once saving works again).
#include <gtest/gtest.h>

#include <fstream>

#include "../support/RealGameFixture.h"
#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/framework/StorageNotices.h"

namespace fs = std::filesystem;

class StorageNoticesTest : public RealGameFixture {
  protected:
    // Reopens this test's settings file after `prepare` has changed what is on disk; the store
    // reports the problem in an error line containing `expectedError`.
    void ReopenAfter(const std::function<void(const fs::path& db)>& prepare,
                     const std::string& expectedError) {
        engine::StoredSettings::ResetForTests();
        prepare(dataDir / "settings.db");
        engine::LogCapture log;
        engine::StoredSettings::Open(dataDir / "settings.db");
        game_test::OfflineConfig::PointAtClosedPort();  // a fresh record has no address of its own
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, expectedError)) << expectedError;
    }
    int ToastsSaying(const std::string& text) {
        int n = 0;
        for (int i = 0; i < 3; ++i) {
            // Every live toast on the canvas.
            for (engine::GameObject* child : harness->Find("Canvas")->Children()) {
                if (child->name().rfind("Toast", 0) != 0) continue;
                for (engine::GameObject* label : child->Children())
                    if (auto t = harness->Text("Canvas/" + child->name() + "/" + label->name());
                        t && *t == text)
                        ++n;
            }
            break;
        }
        return n;
    }
};

TEST_F(StorageNoticesTest, ADamagedSaveMovedAsideIsToldOnceOnATipsPageThatNamesWhereItIsKept) {
    ReopenAfter(
        [](const fs::path& db) {
            // A settings file with a valid header and damaged pages: SQLite reads it as malformed.
            engine::StoredSettings::Open(db);
            engine::StoredSettings::SetString("USER_DATA", std::string(6000, 'x'));
            engine::StoredSettings::Close();
            engine::StoredSettings::ResetForTests();
            std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(4096 + 10);
            f << std::string(3000, '\x7f');
        },
        "is damaged");
    const fs::path moved = engine::StoredSettings::MovedAsideFile();
    ASSERT_FALSE(moved.empty());
    ASSERT_TRUE(StartToBoard());
    harness->Frames(2);
    ASSERT_NE(harness->Find("Canvas/TipsPage"), nullptr);
    const auto content = harness->Text("Canvas/TipsPage//contentText@");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(*content, StorageNotices::MovedAsideText(moved.string()));
    EXPECT_TRUE(fs::exists(moved));

    // Closed, it does not come back when the main page opens again in this run.
    ASSERT_TRUE(harness->Tap("Canvas/TipsPage//okBtn@"));
    harness->Frames(30);
    EXPECT_EQ(harness->Find("Canvas/TipsPage"), nullptr);
    StorageNotices::ShowStartNotices();
    harness->Frames(2);
    EXPECT_EQ(harness->Find("Canvas/TipsPage"), nullptr);
}

TEST_F(StorageNoticesTest, AStoreThatCannotWriteShowsThatProgressIsNotSavedUntilSavingWorksAgain) {
    ReopenAfter(
        [](const fs::path& db) {
            fs::remove(db);
            fs::create_directories(db);  // a directory where the file should be
        },
        "as the settings database");
    engine::LogCapture log;
    ASSERT_TRUE(StartToBoard());
    harness->Frames(2);
    EXPECT_EQ(ToastsSaying(StorageNotices::kNotSavedText), 1);

    // Each further failing save says nothing new; once the file can be written the next save lands.
    DataManager& dm = DataManager::GetInstance();
    dm.ud.gold = 77;
    dm.SaveUserData();
    harness->Frames(1);
    EXPECT_EQ(ToastsSaying(StorageNotices::kNotSavedText), 1);
    fs::remove(dataDir / "settings.db");
    dm.ud.gold = 78;
    dm.SaveUserData();
    EXPECT_TRUE(engine::StoredSettings::IsOpen());
    EXPECT_FALSE(engine::StoredSettings::HasUnsavedChanges());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, StorageNotices::kNotSavedText));
}
