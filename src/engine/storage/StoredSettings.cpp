// StoredSettings: the in-memory map, the pending-change set and the SQLite
// connection behind Save(). Sections: file helpers, the connection (schema
// check, load, commit, the integrity check and moving a damaged file aside),
// the store (the map, unreadable values kept, reconnecting after an in-memory
// start), the public operations, the data directory.
#include "engine/storage/StoredSettings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;
// Another process (the settings command) may hold the write lock for a few
// milliseconds; waiting longer than this would stall a frame for nothing.
constexpr int kBusyTimeoutMs = 500;

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// ---- file helpers -----------------------------------------------------------

// Creates every missing directory of `dir` with mode 0700: the settings are
// the player's own and nobody else on the machine needs to list them.
bool MakeDirectories(const fs::path& dir, std::string& problem) {
    if (dir.empty()) return true;
    fs::path partial;
    for (const fs::path& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            // mkdir honours the umask; a umask of 0 or 077 must not change the result.
            ::chmod(partial.c_str(), 0700);
            continue;
        }
        int error = errno;
        struct stat info {};
        if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            problem = "cannot create directory " + Quoted(partial) + ": " + std::strerror(error);
            return false;
        }
    }
    return true;
}

// SQLite would create the file with 0644 (less the umask); create it first
// with 0600 so the database and its -wal/-shm siblings, which SQLite gives
// the main file's mode, are private from the first byte.
bool CreateFileIfMissing(const fs::path& file, std::string& problem) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return true;
        problem = "cannot create " + Quoted(file) + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// ---- the connection ---------------------------------------------------------

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

using ValueMap = std::map<std::string, StoredSettings::Entry, std::less<>>;

// One open settings database. Statements are declared after the handle so
// they are finalized before it closes.
struct Connection {
    DbPtr db;
    StmtPtr upsert;
    StmtPtr remove;
    StmtPtr clear;
    bool fullSync = true;  // Configure sets synchronous=FULL

    std::string Error() const { return db ? sqlite3_errmsg(db.get()) : "out of memory"; }

    bool Exec(const char* sql, std::string& problem) {
        char* message = nullptr;
        if (sqlite3_exec(db.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        problem = message ? message : Error();
        sqlite3_free(message);
        return false;
    }

    StmtPtr Prepare(const char* sql, std::string& problem) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
            problem = Error();
            return nullptr;
        }
        return StmtPtr(stmt);
    }

    // Runs a statement that returns one integer (a pragma, a count).
    bool QueryInt(const char* sql, long long& result, std::string& problem) {
        StmtPtr stmt = Prepare(sql, problem);
        if (!stmt) return false;
        if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
            problem = Error();
            return false;
        }
        result = sqlite3_column_int64(stmt.get(), 0);
        return true;
    }

    // Reads without writing anything, so that a file that turns out not to be
    // ours is left exactly as it was. Sets `fresh` for an empty database.
    bool CheckSchema(bool& fresh, std::string& problem) {
        long long version = 0;
        long long objects = 0;
        if (!QueryInt("PRAGMA user_version", version, problem) ||
            !QueryInt("SELECT count(*) FROM sqlite_master", objects, problem)) {
            return false;
        }
        fresh = version == 0 && objects == 0;
        if (fresh) return true;
        if (version != kSchemaVersion) {
            problem = "it has schema version " + std::to_string(version) + ", this build reads version " +
                      std::to_string(kSchemaVersion);
            return false;
        }
        std::string prepareProblem;
        if (!Prepare("SELECT key, type, value FROM settings", prepareProblem)) {
            problem = "it has no settings table (" + prepareProblem + ")";
            return false;
        }
        return true;
    }

    bool Configure(bool fresh, std::string& problem) {
        StmtPtr mode = Prepare("PRAGMA journal_mode=WAL", problem);
        if (!mode) return false;
        if (sqlite3_step(mode.get()) != SQLITE_ROW) {
            problem = Error();
            return false;
        }
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
        if (!text || std::strcmp(text, "wal") != 0) {
            // Still atomic and durable with the rollback journal, only slower.
            Log::Warning(std::string("StoredSettings: write-ahead log unavailable, journal mode is ") +
                         (text ? text : "unknown"));
        }
        mode.reset();
        if (!Exec("PRAGMA synchronous=FULL", problem)) return false;
        const std::string createSchema =
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
            "value);"
            "PRAGMA user_version=" +
            std::to_string(kSchemaVersion) + ";COMMIT;";
        if (fresh && !Exec(createSchema.c_str(), problem)) {
            std::string ignored;
            if (!sqlite3_get_autocommit(db.get())) Exec("ROLLBACK", ignored);
            return false;
        }
        upsert = Prepare(
            "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
            problem);
        if (upsert) remove = Prepare("DELETE FROM settings WHERE key = ?1", problem);
        if (remove) clear = Prepare("DELETE FROM settings", problem);
        return clear != nullptr;
    }

    // Rows that do not read as one of the three types are skipped (and stay on
    // disk, their raw bytes copied into `unreadable`); the rest loads.
    bool LoadAll(ValueMap& values, std::string& problem,
                 std::vector<StoredSettings::Entry>* unreadable = nullptr) {
        StmtPtr stmt = Prepare("SELECT key, type, value FROM settings", problem);
        if (!stmt) return false;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            sqlite3_stmt* row = stmt.get();
            StoredSettings::Entry entry;
            auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
            entry.key.assign(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(row, 0)));
            long long type = sqlite3_column_int64(row, 1);
            int storage = sqlite3_column_type(row, 2);
            bool ok = false;
            if (type == static_cast<int>(StoredSettings::Type::Int) && storage == SQLITE_INTEGER) {
                long long v = sqlite3_column_int64(row, 2);
                ok = v >= INT_MIN && v <= INT_MAX;
                entry.type = StoredSettings::Type::Int;
                entry.intValue = static_cast<int>(v);
            } else if (type == static_cast<int>(StoredSettings::Type::Float) && storage == SQLITE_FLOAT) {
                ok = true;
                entry.type = StoredSettings::Type::Float;
                entry.floatValue = static_cast<float>(sqlite3_column_double(row, 2));
            } else if (type == static_cast<int>(StoredSettings::Type::String) && storage == SQLITE_TEXT) {
                ok = true;
                entry.type = StoredSettings::Type::String;
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
                entry.stringValue.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 2)));
            }
            if (!ok) {
                Log::Warning("StoredSettings: skipping key \"" + entry.key + "\": type " +
                             std::to_string(type) + " does not match its stored value");
                if (unreadable) {
                    StoredSettings::Entry raw;
                    raw.key = entry.key;
                    raw.type = StoredSettings::Type::String;
                    // SQLite gives every storage class as bytes: what was there, nothing decoded away.
                    auto bytes = static_cast<const char*>(sqlite3_column_blob(row, 2));
                    raw.stringValue.assign(bytes ? bytes : "",
                                           static_cast<size_t>(sqlite3_column_bytes(row, 2)));
                    unreadable->push_back(std::move(raw));
                }
                continue;
            }
            std::string key = entry.key;
            values.insert_or_assign(std::move(key), std::move(entry));
        }
        if (rc != SQLITE_DONE) {
            problem = Error();
            return false;
        }
        return true;
    }

    bool Run(sqlite3_stmt* stmt, std::string& problem) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc == SQLITE_DONE) return true;
        problem = Error();
        return false;
    }

    bool BindKey(sqlite3_stmt* stmt, const std::string& key) {
        return sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) ==
               SQLITE_OK;
    }

    bool WriteEntry(const StoredSettings::Entry& entry, std::string& problem) {
        sqlite3_stmt* stmt = upsert.get();
        bool bound =
            BindKey(stmt, entry.key) && sqlite3_bind_int(stmt, 2, static_cast<int>(entry.type)) == SQLITE_OK;
        switch (entry.type) {
            case StoredSettings::Type::Int:
                bound = bound && sqlite3_bind_int64(stmt, 3, entry.intValue) == SQLITE_OK;
                break;
            case StoredSettings::Type::Float:
                bound = bound && sqlite3_bind_double(stmt, 3, entry.floatValue) == SQLITE_OK;
                break;
            case StoredSettings::Type::String:
                bound = bound && sqlite3_bind_text(stmt, 3, entry.stringValue.data(),
                                                   static_cast<int>(entry.stringValue.size()),
                                                   SQLITE_STATIC) == SQLITE_OK;
                break;
        }
        if (!bound) {
            problem = Error();
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            return false;
        }
        return Run(stmt, problem);
    }

    bool DeleteRow(const std::string& key, std::string& problem) {
        if (!BindKey(remove.get(), key)) {
            problem = Error();
            sqlite3_clear_bindings(remove.get());
            return false;
        }
        return Run(remove.get(), problem);
    }

    // Everything or nothing: on any failure the transaction is rolled back.
    // `waitForDisk` false: the same atomic transaction, handed to the operating system without waiting
    // for the disk (the write-ahead log is synced by the next full commit or checkpoint).
    bool Commit(bool clearAll, const std::set<std::string, std::less<>>& dirty, const ValueMap& values,
                bool waitForDisk, std::string& problem) {
        if (fullSync != waitForDisk) {
            if (!Exec(waitForDisk ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", problem))
                return false;
            fullSync = waitForDisk;
        }
        return CommitRows(clearAll, dirty, values, problem);
    }

    bool CommitRows(bool clearAll, const std::set<std::string, std::less<>>& dirty, const ValueMap& values,
                    std::string& problem) {
        if (!Exec("BEGIN IMMEDIATE", problem)) return false;
        bool ok = !clearAll || Run(clear.get(), problem);
        for (auto it = dirty.begin(); ok && it != dirty.end(); ++it) {
            auto found = values.find(*it);
            ok = found != values.end() ? WriteEntry(found->second, problem) : DeleteRow(*it, problem);
        }
        if (ok) ok = Exec("COMMIT", problem);
        if (!ok && !sqlite3_get_autocommit(db.get())) {
            std::string ignored;
            Exec("ROLLBACK", ignored);
        }
        return ok;
    }
};

// Why a file could not be used: damaged files are moved aside and replaced,
// anything else leaves the store in memory until a later Save can open it.
enum class Failure { None, Damaged, Unusable };

bool IsCorruptionCode(int code) {
    return (code & 0xff) == SQLITE_CORRUPT;
}

// Opens and checks a settings database; on failure `problem` says why and
// nothing was written to the file. Values are read before anything is written,
// so a file that cannot take writes (read-only media, a full disk) still gives
// the player their progress for this run.
std::unique_ptr<Connection> Connect(const fs::path& file, ValueMap& values, std::string& problem,
                                    Failure& failure, std::vector<StoredSettings::Entry>* unreadable) {
    failure = Failure::Unusable;
    auto connection = std::make_unique<Connection>();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    connection->db.reset(raw);
    if (rc != SQLITE_OK) {
        problem = connection->Error();
        return nullptr;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    bool fresh = false;
    if (!connection->CheckSchema(fresh, problem)) {
        if (IsCorruptionCode(sqlite3_extended_errcode(raw))) failure = Failure::Damaged;
        return nullptr;
    }
    if (!fresh) {
        // quick_check misses a damaged index, which sends a later write under another key.
        StmtPtr check = connection->Prepare("PRAGMA integrity_check", problem);
        if (!check) return nullptr;
        std::string verdict;
        int step = sqlite3_step(check.get());
        if (step == SQLITE_ROW) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
            verdict = text ? text : "";
        }
        if (step != SQLITE_ROW || verdict != "ok") {
            problem = "the integrity check failed: " + (step == SQLITE_ROW ? verdict : connection->Error());
            failure = step == SQLITE_ROW || IsCorruptionCode(step) ? Failure::Damaged : Failure::Unusable;
            return nullptr;
        }
        check.reset();
        if (!connection->LoadAll(values, problem, unreadable)) {
            if (IsCorruptionCode(sqlite3_extended_errcode(raw))) failure = Failure::Damaged;
            values.clear();
            if (unreadable) unreadable->clear();
            return nullptr;
        }
    }
    if (sqlite3_db_readonly(raw, "main") == 1) {
        problem = "the file is read-only";
        return nullptr;
    }
    if (!connection->Configure(fresh, problem)) return nullptr;
    failure = Failure::None;
    return connection;
}

// A shared-memory file left without write permission (by a start on a
// read-only folder, say) makes SQLite open the database read-only on every
// later start. It holds no data of its own: only this process may have the
// database open (the game holds the data-folder lock), so giving it back its
// owner's permissions is safe.
void RepairSharedMemoryFile(const fs::path& file) {
    fs::path shm = file;
    shm += "-shm";
    struct stat info {};
    if (::stat(shm.c_str(), &info) != 0 || ::access(shm.c_str(), R_OK | W_OK) == 0) return;
    if (::chmod(shm.c_str(), 0600) == 0) {
        Log::Warning("StoredSettings: " + Quoted(shm) + " was not writable; its permissions are restored");
    } else if (::unlink(shm.c_str()) == 0) {
        Log::Warning("StoredSettings: " + Quoted(shm) + " was not writable; removed (SQLite rebuilds it)");
    }
}

// The damaged file and its write-ahead log move, untouched, to a dated name
// beside it (settings-damaged-20261224-183000.db); empty when they could not.
fs::path MoveAside(const fs::path& file, std::string& problem) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);  // not localtime: no time-zone state shared with other threads
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string stem = file.stem().string() + "-damaged-" + stamp;
    fs::path target;
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate =
            file.parent_path() / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + file.extension().string());
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec) {
            target = candidate;
            break;
        }
    }
    if (target.empty()) {
        problem = "no free name to move it aside";
        return {};
    }
    if (::rename(file.c_str(), target.c_str()) != 0) {
        problem = std::string("cannot move it aside: ") + std::strerror(errno);
        return {};
    }
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path from = file;
        from += suffix;
        fs::path to = target;
        to += suffix;
        ::rename(from.c_str(), to.c_str());  // absent in most cases
    }
    fs::path shm = file;
    shm += "-shm";
    ::unlink(shm.c_str());  // rebuilt from the log; it holds nothing of its own
    return target;
}

// ---- the store --------------------------------------------------------------

struct State {
    fs::path file;
    ValueMap values;
    // Keys changed since the last completed Save: written if in `values`, deleted otherwise.
    std::set<std::string, std::less<>> dirty;
    // Nodes of `dirty` kept after a save, so that marking the same keys again allocates nothing.
    std::vector<std::set<std::string, std::less<>>::node_type> spareDirty;
    bool clearAll = false;  // DeleteAll since the last completed Save
    bool warnedMemoryOnly = false;
    // Whether `values` holds what the file held at Open: a later reconnect may then write all of it.
    bool loadedFromFile = false;
    // Whether Save may try `file` again: from an Open that could not use it until Close.
    bool retryFile = false;
    fs::path movedAside;
    std::unique_ptr<Connection> connection;

    bool HasPending() const { return clearAll || !dirty.empty(); }

    void MarkDirty(std::string_view key) {
        if (dirty.find(key) != dirty.end()) return;
        if (spareDirty.empty()) {
            dirty.emplace(key);
            return;
        }
        auto node = std::move(spareDirty.back());
        spareDirty.pop_back();
        node.value().assign(key);
        dirty.insert(std::move(node));
    }

    void ClearDirty() {
        while (!dirty.empty()) spareDirty.push_back(dirty.extract(dirty.begin()));
    }
};

State& GetState() {
    MUSTER_REGISTER_RESET("StoredSettings", Engine, &StoredSettings::ResetForTests);
    static State state;
    return state;
}

void Put(StoredSettings::Entry entry) {
    State& s = GetState();
    s.MarkDirty(entry.key);
    std::string key = entry.key;
    s.values.insert_or_assign(std::move(key), std::move(entry));
}

// A key that already holds a value is changed in place: a periodic record (the play time, the
// last-seen clock) costs no allocation.
template <typename Assign>
void Set(std::string_view key, StoredSettings::Type type, Assign assign) {
    State& s = GetState();
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        StoredSettings::Entry& entry = it->second;
        entry.type = type;
        entry.intValue = 0;
        entry.floatValue = 0.0f;
        if (type != StoredSettings::Type::String) entry.stringValue.clear();
        assign(entry);
        s.MarkDirty(key);
        return;
    }
    StoredSettings::Entry entry;
    entry.key = key;
    entry.type = type;
    assign(entry);
    Put(std::move(entry));
}

const StoredSettings::Entry* Lookup(std::string_view key, StoredSettings::Type type) {
    const State& s = GetState();
    auto it = s.values.find(key);
    if (it == s.values.end() || it->second.type != type) return nullptr;
    return &it->second;
}

// The first name KEY_DAMAGED, KEY_DAMAGED_2, ... that is free or already holds
// `value`, so a copy is kept once and an earlier, different copy never overwritten.
std::string DamagedKeyFor(const std::string& key, const std::string& value) {
    const State& s = GetState();
    const std::string base = key + "_DAMAGED";
    for (int n = 1;; ++n) {
        std::string candidate = n == 1 ? base : base + "_" + std::to_string(n);
        auto it = s.values.find(candidate);
        if (it == s.values.end() ||
            (it->second.type == StoredSettings::Type::String && it->second.stringValue == value))
            return candidate;
    }
}

// A row the store cannot read keeps its bytes as text under KEY_DAMAGED, saved
// at once, so that the first write of KEY never destroys the only copy.
void KeepUnreadable(const std::vector<StoredSettings::Entry>& unreadable) {
    if (unreadable.empty()) return;
    for (const StoredSettings::Entry& raw : unreadable) {
        StoredSettings::Entry copy = raw;
        copy.key = DamagedKeyFor(raw.key, raw.stringValue);
        Log::Error("StoredSettings: the value of \"" + raw.key + "\" cannot be read; it is kept under \"" +
                   copy.key + "\"");
        Put(std::move(copy));
    }
    StoredSettings::Save();
}

// A store in memory only tries its file again. What memory holds goes to the
// file whole; when memory never held the file's values, a value of the file
// that would be overwritten is first kept under KEY_DAMAGED.
bool Reconnect(std::string& problem) {
    State& s = GetState();
    if (!MakeDirectories(s.file.parent_path(), problem) || !CreateFileIfMissing(s.file, problem))
        return false;
    RepairSharedMemoryFile(s.file);
    ValueMap onDisk;
    Failure failure = Failure::Unusable;
    std::unique_ptr<Connection> connection = Connect(s.file, onDisk, problem, failure, nullptr);
    if (!connection) return false;
    s.connection = std::move(connection);
    if (!s.loadedFromFile) {
        for (const auto& [key, entry] : onDisk) {
            auto mine = s.values.find(key);
            if (mine == s.values.end()) {
                s.values.emplace(key, entry);
                continue;
            }
            const StoredSettings::Entry& m = mine->second;
            const bool same =
                m.type == entry.type && m.intValue == entry.intValue &&
                std::bit_cast<uint32_t>(m.floatValue) == std::bit_cast<uint32_t>(entry.floatValue) &&
                m.stringValue == entry.stringValue;
            if (same || entry.type != StoredSettings::Type::String) continue;
            StoredSettings::Entry copy = entry;
            copy.key = DamagedKeyFor(key, entry.stringValue);
            Log::Error("StoredSettings: keeping the file's earlier \"" + key + "\" under \"" + copy.key +
                       "\"");
            Put(std::move(copy));
        }
        s.loadedFromFile = true;
    }
    for (const auto& [key, entry] : s.values) s.dirty.insert(key);
    return true;
}

}  // namespace

bool StoredSettings::Open(const std::filesystem::path& databaseFile, bool moveDamagedAside) {
    State& s = GetState();
    if (s.connection) Close();
    if (s.HasPending()) {
        Log::Warning("StoredSettings: unsaved changes made without a database are dropped by Open");
    }
    s.values.clear();
    s.dirty.clear();
    s.clearAll = false;
    s.warnedMemoryOnly = false;
    s.retryFile = false;
    s.file = databaseFile;
    if (databaseFile.empty()) {
        Log::Error("StoredSettings: Open was given an empty path; settings are kept in memory only");
        return false;
    }
    s.movedAside.clear();
    s.loadedFromFile = false;
    s.retryFile = false;
    std::string problem;
    Failure failure = Failure::Unusable;
    std::vector<Entry> unreadable;
    if (MakeDirectories(databaseFile.parent_path(), problem) && CreateFileIfMissing(databaseFile, problem)) {
        RepairSharedMemoryFile(databaseFile);
        s.connection = Connect(databaseFile, s.values, problem, failure, &unreadable);
        if (failure == Failure::Damaged && !moveDamagedAside) {
            s.values.clear();
            unreadable.clear();
            problem = "it is damaged: " + problem;
        } else if (failure == Failure::Damaged) {
            s.values.clear();
            unreadable.clear();
            std::string moveProblem;
            const fs::path moved = MoveAside(databaseFile, moveProblem);
            if (moved.empty()) {
                problem += "; " + moveProblem;
            } else {
                Log::Error("StoredSettings: " + Quoted(databaseFile) + " is damaged (" + problem +
                           "); it is kept as " + Quoted(moved) + " and a new settings database is started");
                std::error_code ec;
                const fs::path absolute = fs::absolute(moved, ec);
                s.movedAside = ec ? moved : absolute;  // the player is told where: a full path
                if (CreateFileIfMissing(databaseFile, problem))
                    s.connection = Connect(databaseFile, s.values, problem, failure, nullptr);
            }
        }
    }
    s.loadedFromFile = !s.values.empty() || failure == Failure::None;
    s.retryFile = true;
    if (!s.connection) {
        Log::Error(
            "StoredSettings: cannot use " + Quoted(databaseFile) + " as the settings database (" + problem +
            "); it is left untouched, settings are kept in memory only and each save tries the file again");
        KeepUnreadable(unreadable);
        return false;
    }
    KeepUnreadable(unreadable);
    return true;
}

void StoredSettings::Close() {
    State& s = GetState();
    if (!s.connection && !s.retryFile) return;
    // A store in memory only gets a last try at its file.
    if (s.HasPending() && !Save()) {
        Log::Error("StoredSettings: closing " + Quoted(s.file) + " with changes that could not be saved");
    }
    s.connection.reset();
    s.retryFile = false;
    s.warnedMemoryOnly = false;
}

bool StoredSettings::IsOpen() {
    return GetState().connection != nullptr;
}

std::filesystem::path StoredSettings::DatabaseFile() {
    return GetState().file;
}

int StoredSettings::GetInt(std::string_view key, int defaultValue) {
    const Entry* entry = Lookup(key, Type::Int);
    return entry ? entry->intValue : defaultValue;
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) {
    const Entry* entry = Lookup(key, Type::Float);
    return entry ? entry->floatValue : defaultValue;
}

std::string StoredSettings::GetString(std::string_view key, std::string_view defaultValue) {
    const Entry* entry = Lookup(key, Type::String);
    return entry ? entry->stringValue : std::string(defaultValue);
}

void StoredSettings::SetInt(std::string_view key, int value) {
    Set(key, Type::Int, [value](Entry& entry) { entry.intValue = value; });
}

void StoredSettings::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        // SQLite stores NaN as NULL, so it could not be read back as a float.
        Log::Error("StoredSettings: SetFloat(\"" + std::string(key) + "\") with NaN is ignored");
        return;
    }
    Set(key, Type::Float, [value](Entry& entry) { entry.floatValue = value; });
}

void StoredSettings::SetString(std::string_view key, std::string_view value) {
    Set(key, Type::String, [value](Entry& entry) { entry.stringValue.assign(value); });
}

bool StoredSettings::HasKey(std::string_view key) {
    const State& s = GetState();
    return s.values.find(key) != s.values.end();
}

void StoredSettings::DeleteKey(std::string_view key) {
    State& s = GetState();
    auto it = s.values.find(key);
    if (it != s.values.end()) s.values.erase(it);
    // Marked even when absent from memory: it may be a row that was skipped at load.
    s.MarkDirty(key);
}

void StoredSettings::DeleteAll() {
    State& s = GetState();
    s.values.clear();
    s.dirty.clear();
    s.clearAll = true;
}

bool StoredSettings::Save() {
    return Commit(true);
}

bool StoredSettings::SaveLazily() {
    return Commit(false);
}

bool StoredSettings::Commit(bool waitForDisk) {
    State& s = GetState();
    if (!s.HasPending()) return true;
    if (!s.connection) {
        std::string problem = "no database file was given";
        if (!s.retryFile || s.file.empty() || !Reconnect(problem)) {
            if (!s.warnedMemoryOnly) {
                Log::Warning("StoredSettings: no database is open (" + problem +
                             "); changes are kept in memory only");
                s.warnedMemoryOnly = true;
            }
            return false;
        }
        Log::Info("StoredSettings: " + Quoted(s.file) + " is usable again; saving to it");
        s.warnedMemoryOnly = false;
    }
    std::string problem;
    if (!s.connection->Commit(s.clearAll, s.dirty, s.values, waitForDisk, problem)) {
        Log::Error("StoredSettings: saving to " + Quoted(s.file) + " failed (" + problem +
                   "); the changes stay pending");
        return false;
    }
    s.ClearDirty();
    s.clearAll = false;
    return true;
}

bool StoredSettings::HasUnsavedChanges() {
    return GetState().HasPending();
}

std::optional<StoredSettings::Entry> StoredSettings::Find(std::string_view key) {
    const State& s = GetState();
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    return it->second;
}

std::vector<StoredSettings::Entry> StoredSettings::List() {
    const State& s = GetState();
    std::vector<Entry> entries;
    entries.reserve(s.values.size());
    for (const auto& [key, entry] : s.values) entries.push_back(entry);
    return entries;
}

std::filesystem::path StoredSettings::MovedAsideFile() {
    return GetState().movedAside;
}

void StoredSettings::ResetForTests() {
    State& s = GetState();
    s.movedAside.clear();
    s.loadedFromFile = false;
    s.retryFile = false;
    s.connection.reset();
    s.values.clear();
    s.dirty.clear();
    s.clearAll = false;
    s.warnedMemoryOnly = false;
    s.file.clear();
}

// ---- the data directory -----------------------------------------------------

std::filesystem::path DefaultDataDirectory() {
    // Relative values of XDG_DATA_HOME are invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "muster";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return fs::path(home) / ".local" / "share" / "muster";
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] != '\0') {
        return fs::path(user->pw_dir) / ".local" / "share" / "muster";
    }
    Log::Warning("StoredSettings: no home directory; using ./muster-data for the settings");
    return fs::path("muster-data");
}

std::filesystem::path SettingsDatabaseIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "settings.db";
}

}  // namespace engine
