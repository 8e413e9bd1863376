/*
 * Keeps analytics events in an SQLite file from the moment they are appended until an uploader
 * acknowledges them. Events enter through Append, are read without removal by Peek, and move from
 * the events table to the sent table in Acknowledge; a meta table holds the install id, the drop
 * counter and the last upload result. Open must succeed first: on a closed queue the operations
 * return false, zero or nothing. One recursive mutex guards the main connection and the cached row
 * count, while Checkpoint syncs the file through a second connection under its own mutex.
 */
#include "sdk/analytics/AnalyticsQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace sdk {
namespace {

// How long a call waits, blocking its thread, for a lock held by another connection before SQLite
// reports the file busy.
constexpr int kBusyTimeoutMs = 2000;

// A statement that finalizes itself.
class Statement {
  public:
    // A failed prepare leaves stmt null, which operator bool reports; finalizing null does
    // nothing, so the destructor needs no check. Bind positions count from 1, column numbers from
    // 0.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt != nullptr; }
    sqlite3_stmt* get() const { return stmt; }
    void Bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, int64_t v) { sqlite3_bind_int64(stmt, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(stmt, i, v); }
    int Step() { return sqlite3_step(stmt); }
    // The text is fetched before its byte count because sqlite3_column_text may convert the value,
    // and the count must describe the converted form. SQL NULL becomes an empty string.
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(stmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, col)))
                 : std::string();
    }
    int64_t Int(int col) const { return sqlite3_column_int64(stmt, col); }
    double Real(int col) const { return sqlite3_column_double(stmt, col); }

  private:
    sqlite3_stmt* stmt = nullptr;
};

// Each digit takes the low 4 bits of one random draw, so 32 digits carry 128 bits.
std::string RandomInstallId() {
    std::random_device device;
    std::string id;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) id += hex[device() & 15u];
    return id;
}

// A stored counter; anything unreadable counts as 0.
int64_t ParseCount(const std::string& text) {
    // Text with no leading number, and zero or negative values, give 0; "12x" gives 12.
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    return (end != text.c_str() && v > 0) ? v : 0;
}

// Reads by position: a query passed here must select seq, id, time, event, params in that order.
// Tail adds its sent flag after them, as column 5.
QueuedEvent ReadEvent(const Statement& s) {
    QueuedEvent e;
    e.seq = s.Int(0);
    e.id = s.Text(1);
    e.time = s.Real(2);
    e.event = s.Text(3);
    e.params = s.Text(4);
    return e;
}

}  // namespace

AnalyticsQueue::~AnalyticsQueue() {
    Close();
}

// Runs SQL that returns no rows and logs a failure with the statement's text. It takes no lock
// itself, nor do Meta and SetMeta: the caller holds the mutex and has an open db.
bool AnalyticsQueue::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    engine::Log::Error(std::string("[analytics] queue ") + path.string() + ": " + (error ? error : "error") +
                       " in: " + sql);
    sqlite3_free(error);
    return false;
}

bool AnalyticsQueue::Open(const std::filesystem::path& file, int64_t cap, bool readOnly) {
    std::lock_guard lock(mutex);
    // Reopening drops the previous connections first. Close locks the same mutex again, which
    // works because it is recursive.
    Close();
    path = file;
    capacity = cap > 0 ? cap : kDefaultCapacity;
    if (!readOnly) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        // The queue holds what the player did: nobody else on the machine needs to read it.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The mode applies only if this call created the file; an existing file keeps its own. The
        // descriptor must be closed before SQLite opens the file, since closing it later would
        // release the POSIX locks this process holds there. A failure here is left for
        // sqlite3_open_v2 to report.
        if (fd >= 0) ::close(fd);
    }
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        engine::Log::Error("[analytics] cannot open the queue " + file.string() + ": " +
                           (db ? sqlite3_errmsg(db) : "out of memory"));
        // SQLite usually hands back a connection even when opening fails, and it still has to be
        // closed.
        Close();
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The queue is written at its end and read from its start: a small page cache serves both, and
    // the default (2 MB a connection) would fill up as a queue held offline grows.
    Exec("PRAGMA cache_size=-256");
    if (readOnly) {
        // Opening does not prove that the file is a queue, so counting the events does. On failure
        // Close runs while probe is still alive; sqlite3_close_v2 allows this and frees the
        // connection once probe is finalized.
        Statement probe(db, "SELECT count(*) FROM events");
        if (!probe || probe.Step() != SQLITE_ROW) {
            engine::Log::Error("[analytics] " + file.string() + " is not an analytics queue");
            Close();
            return false;
        }
        count = probe.Int(0);
        installId = Meta("install_id").value_or("");
        return true;
    }
    // NORMAL in WAL mode: a commit is in the OS's hands when it returns (safe from a killed process)
    // without an fsync; Checkpoint adds the fsync off the main thread.
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL") ||
        !Exec("PRAGMA wal_autocheckpoint=0") ||
        !Exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)") ||
        !Exec("CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, "
              "time REAL NOT NULL, event TEXT NOT NULL, params TEXT NOT NULL)") ||
        !Exec(
            "CREATE TABLE IF NOT EXISTS sent(seq INTEGER PRIMARY KEY, id TEXT NOT NULL, time REAL NOT NULL, "
            "event TEXT NOT NULL, params TEXT NOT NULL, sent_at REAL NOT NULL)")) {
        engine::Log::Error("[analytics] " + file.string() + " cannot be used as the analytics queue");
        Close();
        return false;
    }
    // The id is made once per file and then reused, because event ids are built from it. An empty
    // stored value counts as missing.
    std::optional<std::string> id = Meta("install_id");
    if (!id || id->empty()) {
        installId = RandomInstallId();
        SetMeta("install_id", installId);
    } else {
        installId = *id;
    }
    // This cached count lets Append test the capacity without counting the table on each call.
    Statement c(db, "SELECT count(*) FROM events");
    count = (c && c.Step() == SQLITE_ROW) ? c.Int(0) : 0;
    dropLogged = false;
    return true;
}

void AnalyticsQueue::Close() {
    {
        // Taking this mutex waits for a running checkpoint to finish before its connection goes
        // away. Closing a closed queue is harmless.
        std::lock_guard lock(checkpointMutex);
        if (checkpointDb != nullptr) sqlite3_close_v2(checkpointDb);
        checkpointDb = nullptr;
    }
    std::lock_guard lock(mutex);
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
    count = 0;
}

bool AnalyticsQueue::IsOpen() const {
    std::lock_guard lock(mutex);
    return db != nullptr;
}

std::string AnalyticsQueue::InstallId() const {
    std::lock_guard lock(mutex);
    return installId;
}

std::optional<std::string> AnalyticsQueue::Meta(const std::string& key) {
    Statement s(db, "SELECT value FROM meta WHERE key = ?");
    if (!s) return std::nullopt;
    s.Bind(1, key);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Text(0);
}

void AnalyticsQueue::SetMeta(const std::string& key, const std::string& value) {
    Statement s(
        db,
        "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!s) return;
    s.Bind(1, key);
    s.Bind(2, value);
    s.Step();
}

std::optional<std::string> AnalyticsQueue::Append(const std::string& event, const std::string& paramsJson,
                                                  double time) {
    std::string id;
    if (!Append(event, paramsJson, time, id)) return std::nullopt;
    return id;
}

bool AnalyticsQueue::Append(const std::string& event, const std::string& paramsJson, double time,
                            std::string& id) {
    std::lock_guard lock(mutex);
    if (db == nullptr) return false;
    // The seq and the id go in one statement: the id is whatever seq the row got, and a row that is
    // not committed used no seq (AUTOINCREMENT never hands out a seq twice, even after deletes).
    if (!Exec("BEGIN IMMEDIATE")) return false;
    int64_t dropped = 0;
    // Deletes enough of the lowest seqs to leave room for one row. Normally that is one, but a
    // file reopened with a smaller capacity may need more: with 100 rows and a capacity of 40, 61
    // go, 39 stay, and the new event makes 40. The stored drop counter changes in the same
    // transaction, so a rollback undoes both.
    if (count >= capacity) {
        Statement del(db, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?)");
        del.Bind(1, count - capacity + 1);
        if (del && del.Step() == SQLITE_DONE) dropped = sqlite3_changes(db);
        if (dropped > 0) {
            const int64_t total = ParseCount(Meta("dropped").value_or("0")) + dropped;
            SetMeta("dropped", std::to_string(total));
        }
    }
    // The row is inserted with a blank id and then updated, because its seq is known only after
    // the insert. SetMeta must stay ahead of this pair: it inserts too, and would change what
    // last_insert_rowid() returns.
    Statement ins(db, "INSERT INTO events(id, time, event, params) VALUES('', ?, ?, ?)");
    Statement setId(db, "UPDATE events SET id = ? || '-' || seq WHERE seq = last_insert_rowid()");
    if (!ins || !setId) {
        Exec("ROLLBACK");
        return false;
    }
    ins.Bind(1, time);
    ins.Bind(2, event);
    ins.Bind(3, paramsJson);
    setId.Bind(1, installId);
    if (ins.Step() != SQLITE_DONE || setId.Step() != SQLITE_DONE) {
        engine::Log::Error(std::string("[analytics] cannot queue ") + event + ": " + sqlite3_errmsg(db));
        Exec("ROLLBACK");
        return false;
    }
    const int64_t seq = sqlite3_last_insert_rowid(db);
    if (!Exec("COMMIT")) {
        Exec("ROLLBACK");
        return false;
    }
    // Adjusted only after the commit, so a rolled back append leaves the cached count alone.
    count += 1 - dropped;
    if (dropped > 0 && !dropLogged) {
        dropLogged = true;
        engine::Log::Error("[analytics] the queue is full (" + std::to_string(capacity) +
                           " events): the oldest are dropped; see `muster analytics status`");
    }
    // Rebuilds the id the UPDATE stored, without another query: install id "ab12" and seq 7 give
    // "ab12-7". An int64_t needs at most 20 characters, so the buffer suffices.
    id.assign(installId);
    id += '-';
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, seq);
    id.append(digits, written.ptr);
    return true;
}

std::vector<QueuedEvent> AnalyticsQueue::Peek(size_t maxEvents, size_t maxBytes) {
    std::lock_guard lock(mutex);
    std::vector<QueuedEvent> batch;
    if (db == nullptr || maxEvents == 0) return batch;
    Statement s(db, "SELECT seq, id, time, event, params FROM events ORDER BY seq LIMIT ?");
    if (!s) return batch;
    s.Bind(1, static_cast<int64_t>(maxEvents));
    size_t bytes = 0;
    while (s.Step() == SQLITE_ROW) {
        QueuedEvent e = ReadEvent(s);
        // The extra byte is the line's newline. The first event is taken whatever its size, so an
        // oversized one cannot block the queue. With maxBytes 1000 and lines of 600 and 500 bytes,
        // 601 + 501 exceeds the limit and only the first is returned. Reading stops there instead
        // of trying smaller events, which keeps the order.
        const size_t size = JsonLine(e, installId).size() + 1;
        if (!batch.empty() && bytes + size > maxBytes) break;
        bytes += size;
        batch.push_back(std::move(e));
    }
    return batch;
}

bool AnalyticsQueue::Acknowledge(const std::vector<QueuedEvent>& events, double sentTime) {
    std::lock_guard lock(mutex);
    if (db == nullptr) return false;
    if (events.empty()) return true;
    // The whole batch moves in one transaction: either every event leaves the queue or none does.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    Statement keep(db,
                   "INSERT OR REPLACE INTO sent(seq, id, time, event, params, sent_at) "
                   "SELECT seq, id, time, event, params, ? FROM events WHERE seq = ?");
    Statement del(db, "DELETE FROM events WHERE seq = ?");
    int64_t removed = 0;
    bool ok = keep && del;
    for (const QueuedEvent& e : events) {
        if (!ok) break;
        // A statement that has run must be reset before it accepts new bindings. The copy has to
        // run before the delete, since it reads the row from events.
        sqlite3_reset(keep.get());
        sqlite3_reset(del.get());
        keep.Bind(1, sentTime);
        keep.Bind(2, e.seq);
        del.Bind(1, e.seq);
        ok = keep.Step() == SQLITE_DONE && del.Step() == SQLITE_DONE;
        // Counts the rows the delete removed. An event dropped at capacity since Peek adds 0 and
        // gets no sent row.
        removed += sqlite3_changes(db);
    }
    // Trims by seq distance, not by row count: with a highest seq of 5000, rows up to 4000 go.
    // Gaps in seq leave fewer than kSentHistory rows.
    Statement trim(db, "DELETE FROM sent WHERE seq <= (SELECT max(seq) FROM sent) - ?");
    if (ok && trim) {
        trim.Bind(1, kSentHistory);
        ok = trim.Step() == SQLITE_DONE;
    }
    if (!ok || !Exec("COMMIT")) {
        Exec("ROLLBACK");
        return false;
    }
    count -= removed;
    if (count < 0) count = 0;
    return true;
}

int64_t AnalyticsQueue::Count() {
    std::lock_guard lock(mutex);
    if (db == nullptr) return 0;
    Statement s(db, "SELECT count(*) FROM events");
    return (s && s.Step() == SQLITE_ROW) ? s.Int(0) : count;
}

std::optional<double> AnalyticsQueue::OldestTime() {
    std::lock_guard lock(mutex);
    if (db == nullptr) return std::nullopt;
    Statement s(db, "SELECT time FROM events ORDER BY seq LIMIT 1");
    // Oldest means the lowest seq, so a clock set back between appends does not change which event
    // is chosen.
    if (!s || s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Real(0);
}

int64_t AnalyticsQueue::DroppedCount() {
    std::lock_guard lock(mutex);
    if (db == nullptr) return 0;
    return ParseCount(Meta("dropped").value_or("0"));
}

std::vector<QueuedEvent> AnalyticsQueue::Tail(int64_t n) {
    std::lock_guard lock(mutex);
    std::vector<QueuedEvent> out;
    if (db == nullptr || n <= 0) return out;
    Statement s(db,
                "SELECT seq, id, time, event, params, sent FROM ("
                "SELECT seq, id, time, event, params, 0 AS sent FROM events UNION ALL "
                "SELECT seq, id, time, event, params, 1 AS sent FROM sent) ORDER BY seq DESC LIMIT ?");
    if (!s) return out;
    s.Bind(1, n);
    while (s.Step() == SQLITE_ROW) {
        QueuedEvent e = ReadEvent(s);
        e.sent = s.Int(5) != 0;
        out.push_back(std::move(e));
    }
    // The query takes the newest n, so they are reversed here. With 1 to 8 sent, 9 and 10 queued
    // and n = 3, rows 10, 9, 8 come back as 8, 9, 10.
    return {out.rbegin(), out.rend()};
}

void AnalyticsQueue::SetLastUpload(double time, const std::string& result) {
    std::lock_guard lock(mutex);
    if (db == nullptr) return;
    nlohmann::json j = {{"time", time}, {"result", result}};
    SetMeta("last_upload", j.dump());
}

std::optional<std::pair<double, std::string>> AnalyticsQueue::LastUpload() {
    std::lock_guard lock(mutex);
    if (db == nullptr) return std::nullopt;
    std::optional<std::string> text = Meta("last_upload");
    if (!text) return std::nullopt;
    // Parsing without exceptions turns malformed text into a value that is not an object, and the
    // type checks keep get from throwing; either way the result is nullopt.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("time") || !j["time"].is_number() || !j.contains("result") ||
        !j["result"].is_string())
        return std::nullopt;
    return std::make_pair(j["time"].get<double>(), j["result"].get<std::string>());
}

void AnalyticsQueue::Checkpoint() {
    std::filesystem::path file;
    {
        // The queue's mutex is released before checkpointMutex is taken. Open holds the first
        // while Close takes the second, so nesting them the other way round could deadlock.
        std::lock_guard queueLock(mutex);
        if (db == nullptr) return;
        file = path;
    }
    // A connection of its own: a passive checkpoint does not stop writers, so an Append on the main
    // thread never waits for this fsync.
    std::lock_guard lock(checkpointMutex);
    if (checkpointDb == nullptr) {
        if (sqlite3_open_v2(file.c_str(), &checkpointDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(checkpointDb);
            checkpointDb = nullptr;
            return;
        }
        sqlite3_busy_timeout(checkpointDb, kBusyTimeoutMs);
        sqlite3_exec(checkpointDb, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    }
    // Passive mode copies what it can without waiting for readers or writers; whatever remains in
    // the WAL is left for a later call. Open turns automatic checkpoints off, so without these
    // calls the WAL keeps growing while the queue is open.
    sqlite3_wal_checkpoint_v2(checkpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

std::string AnalyticsQueue::JsonLine(const QueuedEvent& e, const std::string& installId) {
    nlohmann::ordered_json j;
    j["id"] = e.id;
    j["install_id"] = installId;
    j["time"] = e.time;
    j["event"] = e.event;
    // Params goes in as a string, not a nested object, so its quotes are escaped. Newlines are
    // escaped as well, which keeps each event on one line, and invalid UTF-8 is replaced instead
    // of making dump throw.
    j["params"] = e.params;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace sdk
