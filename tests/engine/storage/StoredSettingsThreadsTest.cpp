// The store beside another writer of the same file (the settings command runs in its own process;
// here on its own thread and connection): each commit waits its turn, nothing is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/storage/StorageTestSupport.h"
#include "engine/storage/StoredSettings.h"

using engine::StoredSettings;

TEST(StoredSettingsThreads, SavesAndAnotherConnectionsWritesInterleaveWithoutLosingEither) {
    StoredSettings::ResetForTests();
    storagetest::TempDir dir;
    const auto db = dir.path / "settings.db";
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("start", 1);
    ASSERT_TRUE(StoredSettings::Save());

    constexpr int kRounds = 200;
    std::atomic<int> otherFailures{0};
    std::thread other([&] {
        storagetest::RawDatabase raw(db);
        sqlite3_busy_timeout(raw.Handle(), 2000);
        for (int i = 0; i < kRounds; ++i) {
            const std::string sql = "INSERT INTO settings(key, type, value) VALUES('other" +
                                    std::to_string(i) + "', 0, " + std::to_string(i) + ")";
            if (sqlite3_exec(raw.Handle(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                ++otherFailures;
            // A real second writer (the settings command) lets go between its commits; one that takes the
            // lock back at once can starve the game's save past its busy timeout on a loaded machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int saveFailures = 0;
    for (int i = 0; i < kRounds; ++i) {
        StoredSettings::SetInt("mine" + std::to_string(i), i);
        if (!StoredSettings::Save()) ++saveFailures;
    }
    other.join();
    StoredSettings::Close();

    EXPECT_EQ(saveFailures, 0);
    EXPECT_EQ(otherFailures.load(), 0);
    const auto rows = storagetest::RawDatabase(db, true).Rows();
    EXPECT_EQ(rows.size(), static_cast<size_t>(1 + 2 * kRounds));
    StoredSettings::ResetForTests();
}
