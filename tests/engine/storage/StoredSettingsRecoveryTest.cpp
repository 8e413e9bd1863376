// The store facing a damaged or unusable file: a damaged index moved aside, a file that becomes usable
// again during the run, a shared-memory file left without write permission.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/StorageTestSupport.h"
#include "engine/storage/StoredSettings.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::StoredSettings;
using storagetest::RawDatabase;
using storagetest::ReadBytes;
using storagetest::TempDir;
using storagetest::WriteBytes;

class StoredSettingsRecovery : public ::testing::Test {
  protected:
    void SetUp() override { StoredSettings::ResetForTests(); }
    void TearDown() override { StoredSettings::ResetForTests(); }
    TempDir dir;
    fs::path db = dir.path / "settings.db";
};

}  // namespace

TEST_F(StoredSettingsRecovery, ADamagedIndexIsMovedAsideIntactAndAFreshStoreStarts) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetString("USER_DATA", "{\"gold\":1234}");
    StoredSettings::SetInt("SETTING_SOUND", 0);
    StoredSettings::Close();
    storagetest::DamageTheKeyIndex(db);
    const std::string damaged = ReadBytes(db);

    LogCapture capture;
    ASSERT_TRUE(StoredSettings::Open(db));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "is damaged"));
    const fs::path moved = StoredSettings::MovedAsideFile();
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.parent_path(), db.parent_path());
    EXPECT_TRUE(moved.filename().string().starts_with("settings-damaged-")) << moved;
    EXPECT_EQ(ReadBytes(moved), damaged);  // kept byte for byte
    EXPECT_FALSE(StoredSettings::HasKey("USER_DATA"));

    // The fresh store saves and reads back under the right key.
    StoredSettings::SetString("USER_DATA", "{\"gold\":0}");
    ASSERT_TRUE(StoredSettings::Save());
    StoredSettings::Close();
    ASSERT_TRUE(StoredSettings::Open(db));
    EXPECT_TRUE(StoredSettings::MovedAsideFile().empty());
    EXPECT_EQ(StoredSettings::GetString("USER_DATA"), "{\"gold\":0}");
}

TEST_F(StoredSettingsRecovery, AStoreInMemoryOnlyTriesItsFileAgainAtTheNextSave) {
    // A directory where the file should be: nothing can be written, then it is cleared away.
    fs::create_directories(db);
    LogCapture capture;
    EXPECT_FALSE(StoredSettings::Open(db));
    StoredSettings::SetString("USER_DATA", "{\"gold\":7}");
    EXPECT_FALSE(StoredSettings::Save());
    EXPECT_FALSE(StoredSettings::Save());
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);  // the failing retries are not logged each time
    EXPECT_TRUE(StoredSettings::HasUnsavedChanges());

    fs::remove(db);
    StoredSettings::SetInt("SETTING_SOUND", 0);
    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_TRUE(StoredSettings::IsOpen());
    RawDatabase raw(db, true);
    auto rows = raw.Rows();
    EXPECT_EQ(rows["USER_DATA"], "2 {\"gold\":7}");
    EXPECT_EQ(rows["SETTING_SOUND"], "0 0");
}

TEST_F(StoredSettingsRecovery, AFileThatBecomesUsableKeepsItsOwnRecordBeforeMemoryIsWritten) {
    // A player's record, out of reach at the start (a directory in its way): the run starts a new player.
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetString("USER_DATA", "{\"gold\":900}");
    StoredSettings::Close();
    StoredSettings::ResetForTests();
    fs::rename(db, dir.path / "kept.db");
    fs::create_directories(db);
    engine::LogCapture log;
    EXPECT_FALSE(StoredSettings::Open(db));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "as the settings database"));
    StoredSettings::SetString("USER_DATA", "{\"gold\":0}");
    // The record comes back before the next save.
    fs::remove(db);
    fs::rename(dir.path / "kept.db", db);

    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "keeping the file's earlier \"USER_DATA\" under \"USER_DATA_DAMAGED\""));
    auto rows = RawDatabase(db, true).Rows();
    EXPECT_EQ(rows["USER_DATA"], "2 {\"gold\":0}");
    EXPECT_EQ(rows["USER_DATA_DAMAGED"], "2 {\"gold\":900}");
}

// The permission problem only shows for an ordinary user: root may write any file. Run as root, the
// case runs in a child that becomes the unprivileged user "nobody".
TEST_F(StoredSettingsRecovery, ASharedMemoryFileLeftReadOnlyIsRepairedAtTheNextStart) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("SETTING_SOUND", 0);
    StoredSettings::Close();
    StoredSettings::ResetForTests();
    const fs::path shm = db.string() + "-shm";
    WriteBytes(shm, std::string(32768, '\0'));
    ::chmod(shm.c_str(), 0400);

    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        for (const fs::path& p : {dir.path, db, shm}) ASSERT_EQ(::chown(p.c_str(), nobody, nobody), 0) << p;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(10);
        LogCapture repair(std::vector<std::string>{"was not writable"});
        if (!StoredSettings::Open(db)) ::_exit(11);
        StoredSettings::SetInt("SETTING_SOUND", 1);
        if (!StoredSettings::Save()) ::_exit(12);
        StoredSettings::Close();
        ::_exit(repair.Contains(LogLevel::Warning, "its permissions are restored") ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: cannot drop privileges, 11: open failed, 12: save failed, 13: the repair was not told";
    EXPECT_EQ(RawDatabase(db, true).Rows()["SETTING_SOUND"], "0 1");
}
