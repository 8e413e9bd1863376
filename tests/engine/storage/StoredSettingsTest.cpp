#include "engine/storage/StoredSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/core/Log.h"
#include "engine/storage/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::StoredSettings;
using storagetest::RawDatabase;
using storagetest::ReadBytes;
using storagetest::TempDir;
using storagetest::WriteBytes;
using Type = StoredSettings::Type;
using Rows = std::map<std::string, std::string>;

// The store outlives any one fixture object, so it is reset before and after each test. The second
// reset comes before TempDir removes the files.
class StoredSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { StoredSettings::ResetForTests(); }
    void TearDown() override { StoredSettings::ResetForTests(); }

    // Close writes what is pending and Open reads the file, so later reads show what reached the
    // disk. A failed ASSERT only returns from this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Reopen() {
        StoredSettings::Close();
        ASSERT_TRUE(StoredSettings::Open(db));
    }

    TempDir dir;
    // Initialised from dir.path, so it must stay below dir.
    fs::path db = dir.path / "settings.db";
};

// The three builders fill the one value field that the type selects and leave the others at zero
// or empty.
StoredSettings::Entry IntEntry(std::string key, int v) {
    return {std::move(key), Type::Int, v, 0.0f, ""};
}
StoredSettings::Entry FloatEntry(std::string key, float v) {
    return {std::move(key), Type::Float, 0, v, ""};
}
StoredSettings::Entry StringEntry(std::string key, std::string v) {
    return {std::move(key), Type::String, 0, 0.0f, std::move(v)};
}

// Picks the setter by the entry's type, so tests can loop over a table of mixed entries.
void Store(const StoredSettings::Entry& e) {
    switch (e.type) {
        case Type::Int:
            StoredSettings::SetInt(e.key, e.intValue);
            break;
        case Type::Float:
            StoredSettings::SetFloat(e.key, e.floatValue);
            break;
        case Type::String:
            StoredSettings::SetString(e.key, e.stringValue);
            break;
    }
}

// Floats compare by bits, so -0 and 0 differ and infinities are checked exactly.
void ExpectSame(const StoredSettings::Entry& expected, const std::optional<StoredSettings::Entry>& actual) {
    // Presence and type are fatal checks: the lines after them dereference the optional and read
    // only the field that the type selects.
    ASSERT_TRUE(actual.has_value()) << "missing key \"" << expected.key << "\"";
    EXPECT_EQ(actual->key, expected.key);
    ASSERT_EQ(actual->type, expected.type) << expected.key;
    switch (expected.type) {
        case Type::Int:
            EXPECT_EQ(actual->intValue, expected.intValue) << expected.key;
            break;
        case Type::Float:
            EXPECT_EQ(std::bit_cast<uint32_t>(actual->floatValue),
                      std::bit_cast<uint32_t>(expected.floatValue))
                << expected.key << ": " << actual->floatValue << " != " << expected.floatValue;
            break;
        case Type::String:
            EXPECT_EQ(actual->stringValue, expected.stringValue) << expected.key;
            break;
    }
}

TEST_F(StoredSettingsTest, ValuesOfEveryTypeSurviveCloseAndOpen) {
    // The strings with a NUL inside are given explicit lengths, 3 + 1 + 6 = 10 and 3, because a
    // plain literal would end at the NUL. The entries with quotes and SQL words would break a
    // statement pasted together from text. An empty key is a valid key.
    const std::vector<StoredSettings::Entry> entries = {
        IntEntry("USER_DATA_gold", 0),
        IntEntry("int min", INT_MIN),
        IntEntry("int max", INT_MAX),
        IntEntry("minus one", -1),
        FloatEntry("tenth", 0.1f),
        FloatEntry("negative zero", -0.0f),
        FloatEntry("float max", FLT_MAX),
        FloatEntry("smallest subnormal", std::numeric_limits<float>::denorm_min()),
        FloatEntry("infinity", std::numeric_limits<float>::infinity()),
        FloatEntry("minus infinity", -std::numeric_limits<float>::infinity()),
        StringEntry("empty", ""),
        StringEntry("USER_DATA", R"({"gold":2.0,"actorDict":{"3":101}})"),
        StringEntry("lines", "first line\nsecond \\ line\r\n\ttabbed"),
        StringEntry("金币", "金币 ✓ ünïcödé"),
        StringEntry(std::string("nul\0inside", 10), std::string("a\0b", 3)),
        StringEntry("'); DROP TABLE settings; --", "\"; DELETE FROM settings; --"),
        StringEntry("big", std::string(100000, 'x')),
        IntEntry("", 42),
    };
    ASSERT_TRUE(StoredSettings::Open(db));
    for (const auto& e : entries) Store(e);
    ASSERT_TRUE(StoredSettings::Save());
    ASSERT_NO_FATAL_FAILURE(Reopen());

    for (const auto& e : entries) ExpectSame(e, StoredSettings::Find(e.key));
    std::vector<std::string> expectedKeys;
    for (const auto& e : entries) expectedKeys.push_back(e.key);
    std::sort(expectedKeys.begin(), expectedKeys.end());
    std::vector<std::string> listedKeys;
    for (const auto& e : StoredSettings::List()) listedKeys.push_back(e.key);
    // Comparing whole vectors checks three things at once: no key is lost, none is added, and List
    // returns them in byte order.
    EXPECT_EQ(listedKeys, expectedKeys);
}

// Setting a key with another type replaces it; the other getters then give their defaults.
TEST_F(StoredSettingsTest, SettingAnotherTypeReplacesTheKey) {
    // Pairing each value with each gives nine rounds, including those where the type stays the
    // same.
    const StoredSettings::Entry values[] = {IntEntry("k", 7), FloatEntry("k", 2.5f),
                                            StringEntry("k", "text")};
    ASSERT_TRUE(StoredSettings::Open(db));
    for (const auto& first : values) {
        for (const auto& second : values) {
            SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(first.type) << " then "
                                            << static_cast<int>(second.type));
            // Saving between the two puts the first value on disk, so the second has to replace an
            // existing row and not merely a pending change.
            Store(first);
            ASSERT_TRUE(StoredSettings::Save());
            Store(second);
            ASSERT_TRUE(StoredSettings::Save());
            ASSERT_NO_FATAL_FAILURE(Reopen());

            ExpectSame(second, StoredSettings::Find("k"));
            // A getter of the wrong type does not convert: with the float 2.5 stored, GetInt gives
            // its default -5, not 2.
            EXPECT_EQ(StoredSettings::GetInt("k", -5), second.type == Type::Int ? 7 : -5);
            EXPECT_EQ(StoredSettings::GetFloat("k", -5.0f), second.type == Type::Float ? 2.5f : -5.0f);
            EXPECT_EQ(StoredSettings::GetString("k", "none"), second.type == Type::String ? "text" : "none");
            EXPECT_EQ(StoredSettings::List().size(), 1u);
        }
    }
}

TEST_F(StoredSettingsTest, DeletionsReachTheDiskOnSave) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("a", 1);
    StoredSettings::SetString("b", "two");
    StoredSettings::SetFloat("c", 3.0f);
    ASSERT_TRUE(StoredSettings::Save());

    StoredSettings::DeleteKey("b");
    // Deleting a key that was never there is harmless, and the save that follows still succeeds.
    StoredSettings::DeleteKey("never stored");
    EXPECT_FALSE(StoredSettings::HasKey("b"));
    EXPECT_TRUE(StoredSettings::HasUnsavedChanges());
    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"a", "0 1"}, {"c", "1 3.0"}}));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_TRUE(StoredSettings::HasKey("a"));
    EXPECT_FALSE(StoredSettings::HasKey("b"));
    EXPECT_TRUE(StoredSettings::HasKey("c"));

    // Keys set after DeleteAll are kept; everything from before it goes.
    StoredSettings::DeleteAll();
    EXPECT_FALSE(StoredSettings::HasKey("a"));
    EXPECT_TRUE(StoredSettings::List().empty());
    // The file still holds a = 1 here. The pending DeleteAll must reach it before the new rows do,
    // or the fresh a = 10 would be wiped as well. Key d is set and deleted within the same batch
    // and must leave no row.
    StoredSettings::SetInt("a", 10);
    StoredSettings::SetInt("d", 4);
    StoredSettings::DeleteKey("d");
    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"a", "0 10"}}));

    // A DeleteAll with nothing set after it must still count as a change to write.
    StoredSettings::DeleteAll();
    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_TRUE(RawDatabase(db, true).Rows().empty());
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_TRUE(StoredSettings::List().empty());
}

TEST_F(StoredSettingsTest, ChangesReachTheDiskOnlyThroughSaveOrClose) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("SETTING_SOUND", 1);
    StoredSettings::SetString("LAST_TIME", "100");
    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());

    StoredSettings::SetInt("SETTING_SOUND", 0);
    StoredSettings::DeleteKey("LAST_TIME");
    StoredSettings::SetInt("OFFLINE", 3);
    EXPECT_TRUE(StoredSettings::HasUnsavedChanges());
    // The second connection still sees the state of the last Save: none of the changed value, the
    // deletion or the new key has reached the file.
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"SETTING_SOUND", "0 1"}, {"LAST_TIME", "2 100"}}));

    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"SETTING_SOUND", "0 0"}, {"OFFLINE", "0 3"}}));

    StoredSettings::SetInt("OFFLINE", 4);
    // Close alone writes the pending change, without a Save before it.
    StoredSettings::Close();
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"SETTING_SOUND", "0 0"}, {"OFFLINE", "0 4"}}));
}

// A VFS in front of the default one that counts the syncs of every file it opens: whether a save
// waited for the disk shows as a sync of the database or its write-ahead log.
class SyncCounter {
  public:
    SyncCounter() {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "muster-sync-counter";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.pAppData = this;
        vfs.xOpen = &Open;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~SyncCounter() {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
    SyncCounter(const SyncCounter&) = delete;
    SyncCounter& operator=(const SyncCounter&) = delete;

    int syncs = 0;

  private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        SyncCounter* owner;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* self = static_cast<SyncCounter*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->owner = self;
        file->base.pMethods = nullptr;
        const int rc = self->real->xOpen(self->real, name, file->real, flags, outFlags);
        if (file->real->pMethods) file->base.pMethods = &kMethods;
        return rc;
    }
    static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
    static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xRead(Real(f), b, n, o);
    }
    static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xWrite(Real(f), b, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); }
    static int Sync(sqlite3_file* f, int flags) {
        ++reinterpret_cast<File*>(f)->owner->syncs;
        return Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int Size(sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); }
    static int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
    static int Reserved(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
    static int Control(sqlite3_file* f, int op, void* a) {
        return Real(f)->pMethods->xFileControl(Real(f), op, a);
    }
    static int Sector(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
    static int ShmMap(sqlite3_file* f, int i, int n, int w, void volatile** p) {
        return Real(f)->pMethods->xShmMap(Real(f), i, n, w, p);
    }
    static int ShmLock(sqlite3_file* f, int o, int n, int fl) {
        return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
    static int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return Real(f)->pMethods->xFetch(Real(f), o, n, p);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
        return Real(f)->pMethods->xUnfetch(Real(f), o, p);
    }
    static constexpr sqlite3_io_methods kMethods = {
        3,        &Close,  &Read,   &Write,  &Truncate, &Sync,       &Size,     &Lock,  &Unlock, &Reserved,
        &Control, &Sector, &Device, &ShmMap, &ShmLock,  &ShmBarrier, &ShmUnmap, &Fetch, &Unfetch};

    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
};

TEST_F(StoredSettingsTest, ALazySaveCommitsWithoutWaitingForTheDiskAndTheNextSaveWaits) {
    SyncCounter counter;
    // The store's files were opened through the counter: close them before it goes, whatever fails.
    struct CloseFirst {
        ~CloseFirst() { StoredSettings::ResetForTests(); }
    } closeFirst;
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("PLAYED", 5);
    ASSERT_TRUE(StoredSettings::Save());
    const int afterFirstSave = counter.syncs;
    EXPECT_GT(afterFirstSave, 0) << "a full save syncs, or the counter sees nothing";

    for (int beat = 10; beat <= 30; beat += 5) {
        StoredSettings::SetInt("PLAYED", beat);
        StoredSettings::SetString("LAST_TIME", std::to_string(beat));
        ASSERT_TRUE(StoredSettings::SaveLazily());
        EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
        // Committed: another connection (another process) reads it at once.
        EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"PLAYED", "0 " + std::to_string(beat)},
                                                      {"LAST_TIME", "2 " + std::to_string(beat)}}));
    }
    EXPECT_EQ(counter.syncs, afterFirstSave) << "lazy saves waited for the disk";

    StoredSettings::SetInt("GOLD", 7);
    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_GT(counter.syncs, afterFirstSave) << "the save after lazy ones must wait for the disk again";
    Reopen();
    EXPECT_EQ(StoredSettings::GetInt("PLAYED"), 30);
    EXPECT_EQ(StoredSettings::GetInt("GOLD"), 7);
}

TEST_F(StoredSettingsTest, SettingAKeyAgainChangesItInPlace) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetString("K", "a long string value that does not fit inline");
    StoredSettings::SetInt("K", 3);
    EXPECT_EQ(StoredSettings::GetInt("K"), 3);
    EXPECT_EQ(StoredSettings::GetString("K", "none"), "none");
    StoredSettings::SetFloat("K", 1.5f);
    EXPECT_EQ(StoredSettings::GetInt("K", -1), -1);
    EXPECT_EQ(StoredSettings::GetFloat("K"), 1.5f);
    StoredSettings::SetString("K", "x");
    ASSERT_TRUE(StoredSettings::Save());
    StoredSettings::DeleteKey("K");
    StoredSettings::SetInt("J", 1);
    ASSERT_TRUE(StoredSettings::Save());
    StoredSettings::SetInt("J", 2);
    ASSERT_TRUE(StoredSettings::Save());
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"J", "0 2"}}));
    const std::optional<StoredSettings::Entry> entry = StoredSettings::Find("J");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->key, "J");
    EXPECT_EQ(entry->floatValue, 0.0f);
    EXPECT_EQ(entry->stringValue, "");
}

TEST_F(StoredSettingsTest, ReadsComeFromMemoryNotFromTheFile) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("RATE_SEE", 1);
    ASSERT_TRUE(StoredSettings::Save());
    // The temporary connection closes at the end of this statement, so the file holds 0 by then
    // while the store keeps answering 1.
    RawDatabase(db).Exec("UPDATE settings SET value = 0 WHERE key = 'RATE_SEE'");
    EXPECT_EQ(StoredSettings::GetInt("RATE_SEE"), 1);
}

TEST_F(StoredSettingsTest, FailedSaveKeepsEveryChangePendingForTheNextSave) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("old", 1);
    ASSERT_TRUE(StoredSettings::Save());

    RawDatabase other(db);
    other.Exec("BEGIN IMMEDIATE");  // holds the write lock, as another process could
    // The batch mixes a wipe with a new key. If the failed save forgot either half, the final
    // check would find "old" still there or "new" missing.
    StoredSettings::DeleteAll();
    StoredSettings::SetString("new", "value");
    {
        LogCapture capture;
        EXPECT_FALSE(StoredSettings::Save());
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "saving to"));
    }
    EXPECT_TRUE(StoredSettings::HasUnsavedChanges());
    // The lock must be released first, or the second Save would fail like the first.
    other.Exec("ROLLBACK");
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"old", "0 1"}}));

    EXPECT_TRUE(StoredSettings::Save());
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"new", "2 value"}}));
}

// The umask belongs to the whole process, so it is put back when the test leaves its scope, even
// through a failed ASSERT. umask returns the mask it replaces, which is the value to restore.
class UmaskGuard {
  public:
    explicit UmaskGuard(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskGuard() { ::umask(previous); }

  private:
    mode_t previous;
};

// Keeps the permission, set-id and sticky bits and drops the file type. A path that cannot be read
// gives 0, which matches none of the expected modes.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST_F(StoredSettingsTest, DirectoriesAndFilesArePrivateToThePlayer) {
    // Under a usual mask such as 077, a file created with mode 0666 would end up as 0600 and hide
    // a missing restriction.
    UmaskGuard openUmask(0);  // nothing masked: the modes must come from the store itself
    const fs::path nested = dir.path / "data" / "muster" / "settings.db";
    ASSERT_TRUE(StoredSettings::Open(nested));
    StoredSettings::SetString("USER_DATA", "{}");
    ASSERT_TRUE(StoredSettings::Save());

    EXPECT_EQ(ModeOf(dir.path / "data"), 0700u);
    EXPECT_EQ(ModeOf(dir.path / "data" / "muster"), 0700u);
    EXPECT_EQ(ModeOf(nested), 0600u);
    // SQLite normally removes these two files when the last connection closes, so they are checked
    // while the store is still open.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path sibling = nested.string() + suffix;
        ASSERT_TRUE(fs::exists(sibling)) << sibling << " (the store should run in WAL mode)";
        EXPECT_EQ(ModeOf(sibling), 0600u) << sibling;
    }
}

// The makers are plain function pointers, so the lambdas in the table cannot capture anything.
struct ForeignFile {
    const char* name;
    void (*make)(const fs::path& file);
};

// Each file fails for another reason: no SQLite header; a table of other data at user_version 0,
// SQLite's default; a settings table marked version 2; and version 1 with no settings table.
const ForeignFile kForeignFiles[] = {
    {"text that is not a database",
     [](const fs::path& f) {
         std::string text;
         while (text.size() < 8192) text += "player notes, not a database\n";
         WriteBytes(f, text);
     }},
    {"a database of another program",
     [](const fs::path& f) {
         // The temporary connection closes at the end of the statement, so the file is complete
         // before the test reads its bytes.
         RawDatabase(f).Exec(
             "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
     }},
    {"a settings database of a newer version",
     [](const fs::path& f) {
         RawDatabase(f).Exec(
             "CREATE TABLE settings(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value, extra);"
             "INSERT INTO settings VALUES('k', 0, 1, 2); PRAGMA user_version = 2");
     }},
    {"a database with the version but without the table",
     [](const fs::path& f) { RawDatabase(f).Exec("CREATE TABLE other(x); PRAGMA user_version = 1"); }},
};

TEST_F(StoredSettingsTest, AFileThatIsNotASettingsDatabaseIsLeftIntactAndTheStoreWorksInMemory) {
    for (const ForeignFile& foreign : kForeignFiles) {
        SCOPED_TRACE(foreign.name);
        // Lets go of the previous round's file before it is deleted and made anew.
        StoredSettings::ResetForTests();
        std::error_code ignored;
        fs::remove(db, ignored);
        foreign.make(db);
        const std::string before = ReadBytes(db);
        // ReadBytes gives an empty string for a file it cannot open, and comparing two empty
        // strings later would prove nothing.
        ASSERT_FALSE(before.empty());

        LogCapture capture;
        EXPECT_FALSE(StoredSettings::Open(db));
        EXPECT_FALSE(StoredSettings::IsOpen());
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "left untouched")) << foreign.name;

        StoredSettings::SetInt("SETTING_EFFECT", 0);
        EXPECT_EQ(StoredSettings::GetInt("SETTING_EFFECT", 1), 0);
        // The value can be read back from memory, but Save reports that it is not on disk and the
        // change stays pending.
        EXPECT_FALSE(StoredSettings::Save());
        EXPECT_TRUE(StoredSettings::HasUnsavedChanges());
        StoredSettings::Close();

        EXPECT_EQ(ReadBytes(db), before);
        // Even a failed Open can leave SQLite's side files behind, so their absence is checked
        // along with the bytes.
        EXPECT_FALSE(fs::exists(db.string() + "-wal"));
        EXPECT_FALSE(fs::exists(db.string() + "-journal"));
    }
}

TEST_F(StoredSettingsTest, RowsThatDoNotMatchTheirTypeAreSkippedAndTheirBytesKeptUnderDamaged) {
    ASSERT_TRUE(StoredSettings::Open(db));
    // The store creates the table itself, and closing it afterwards leaves the file free for the
    // rows inserted by hand. The value 1099511627776 is 2^40, too wide for a 32-bit int.
    StoredSettings::SetInt("good", 1);
    StoredSettings::Close();
    RawDatabase(db).Exec(
        "INSERT INTO settings VALUES('unknown type', 7, 1);"
        "INSERT INTO settings VALUES('int holding text', 0, 'abc');"
        "INSERT INTO settings VALUES('int too wide', 0, 1099511627776);"
        "INSERT INTO settings VALUES('string holding null', 2, NULL);"
        "INSERT INTO settings VALUES('USER_DATA', 2, x'7b22676f6c64223a357d')");  // a record stored as bytes

    LogCapture capture;
    ASSERT_TRUE(StoredSettings::Open(db));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 5);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "\"int too wide\""));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "it is kept under \"USER_DATA_DAMAGED\""));
    EXPECT_EQ(StoredSettings::GetInt("good"), 1);
    // A skipped row acts like an absent key, so the caller's default comes back.
    EXPECT_EQ(StoredSettings::GetInt("int holding text", -1), -1);
    EXPECT_FALSE(StoredSettings::HasKey("USER_DATA"));
    // Copies are kept as strings whatever the row claimed to be. The NULL becomes an empty string,
    // and the default "absent" tells that apart from a copy that was never made.
    const std::map<std::string, std::string> kept = {
        {"unknown type_DAMAGED", "1"},
        {"int holding text_DAMAGED", "abc"},
        {"int too wide_DAMAGED", "1099511627776"},
        {"string holding null_DAMAGED", ""},
        {"USER_DATA_DAMAGED", "{\"gold\":5}"},
    };
    for (const auto& [key, value] : kept) {
        SCOPED_TRACE(key);
        EXPECT_EQ(StoredSettings::GetString(key, "absent"), value);
    }
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());  // the copies are on disk before any other write

    // Writing the key (a new player's first save) replaces the unreadable row; the copy stays. Deleting a
    // key removes its row. A second start finds the copies already made and makes no more.
    StoredSettings::SetString("USER_DATA", "{\"gold\":0}");
    // This key was skipped on loading and is not in memory, yet its deletion must still reach the
    // row on disk.
    StoredSettings::DeleteKey("unknown type");
    ASSERT_TRUE(StoredSettings::Save());
    Rows rows = RawDatabase(db, true).Rows();
    // One good row, five mismatched ones and five copies make 11; deleting "unknown type" leaves
    // 10. Writing USER_DATA replaces its row and adds none.
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.count("unknown type"), 0u);
    EXPECT_EQ(rows["USER_DATA_DAMAGED"], "2 {\"gold\":5}");
    StoredSettings::Close();
    ASSERT_TRUE(StoredSettings::Open(db));
    // The seven are "good", the new USER_DATA and the five copies. Three mismatched rows are still
    // in the file but are not listed.
    EXPECT_EQ(StoredSettings::List().size(), 7u);
    // A name with _2 would mean that the second start had copied the same row again.
    EXPECT_FALSE(StoredSettings::HasKey("int holding text_DAMAGED_2"));
}

TEST_F(StoredSettingsTest, WithoutADatabaseTheStoreWorksInMemoryAndSaveDoesNotCrash) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetInt("PLAYED_TIME", 5);
    StoredSettings::Close();
    EXPECT_FALSE(StoredSettings::IsOpen());
    EXPECT_EQ(StoredSettings::GetInt("PLAYED_TIME"), 5);  // still readable during shutdown
    EXPECT_TRUE(StoredSettings::Save());                  // nothing to write

    LogCapture capture;
    StoredSettings::SetInt("PLAYED_TIME", 6);
    // After Close the store no longer writes to its file, although the file is still usable: the
    // change to 6 stays in memory and the row below still reads 5.
    EXPECT_FALSE(StoredSettings::Save());
    EXPECT_FALSE(StoredSettings::Save());
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);  // said once, not on every save
    EXPECT_EQ(StoredSettings::GetInt("PLAYED_TIME"), 6);
    EXPECT_EQ(RawDatabase(db, true).Rows(), (Rows{{"PLAYED_TIME", "0 5"}}));

    // Opening again reads the file; the memory-only change is dropped, with a warning.
    ASSERT_TRUE(StoredSettings::Open(db));
    EXPECT_EQ(StoredSettings::GetInt("PLAYED_TIME"), 5);
    // The capture began before the change was made, so it also covers the Open that discards it.
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "dropped"));
}

// SQLite stores a NaN as NULL, so such a value could not be read back as a float.
TEST_F(StoredSettingsTest, NanIsRefusedWithAnErrorAndNoEffect) {
    ASSERT_TRUE(StoredSettings::Open(db));
    StoredSettings::SetFloat("f", 1.5f);
    ASSERT_TRUE(StoredSettings::Save());
    LogCapture capture;
    StoredSettings::SetFloat("f", std::nanf(""));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "NaN"));
    // This check relies on the Save above: with 1.5 already written, anything pending could only
    // come from the refused call.
    EXPECT_FALSE(StoredSettings::HasUnsavedChanges());
    EXPECT_EQ(StoredSettings::GetFloat("f"), 1.5f);
}

// Sets an environment variable for a test and restores it on leaving the scope. The optional
// separates a variable that was unset from one that was empty, so each goes back as it was. Only
// the name pointer is kept, so the text must outlive the guard, as a literal does.
class EnvGuard {
  public:
    explicit EnvGuard(const char* name) : name(name) {
        if (const char* v = std::getenv(name)) saved = v;
    }
    ~EnvGuard() { Set(saved); }
    // No value removes the variable, while an empty string sets it to empty. The path cases need
    // both.
    void Set(const std::optional<std::string>& value) const {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

  private:
    const char* name;
    std::optional<std::string> saved;
};

TEST(StoredSettingsPaths, TheDataDirectoryFollowsXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        fs::path expected;
    };
    // XDG_DATA_HOME counts only when it holds an absolute path. Unset, empty or relative, it gives
    // way to .local/share under HOME.
    const Case cases[] = {
        {"/srv/xdg", "/home/p", "/srv/xdg/muster"},
        {std::nullopt, "/home/p", "/home/p/.local/share/muster"},
        {"", "/home/p", "/home/p/.local/share/muster"},
        {"relative/dir", "/home/p", "/home/p/.local/share/muster"},
    };
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    for (const Case& c : cases) {
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(engine::DefaultDataDirectory(), c.expected) << c.xdg.value_or("(unset)");
    }
    // The database sits directly in the directory it is given, with no further level in between.
    EXPECT_EQ(engine::SettingsDatabaseIn("/d").parent_path(), fs::path("/d"));
}

}  // namespace
