/*
 * Writes batches of rows to one of two databases. The SQLite store keeps a single connection,
 * guarded by a mutex, and treats each batch as one transaction that is kept whole or not at all.
 * The ClickHouse store keeps only an address and a table name and makes a new HTTP client for each
 * request. Open must succeed before Put or Dump, and Prepare makes sure the table exists before
 * Put. Database failures come back as error text.
 */
#include "Store.h"

#include <httplib.h>

#include <chrono>

namespace collector {

// ---- SQLite -------------------------------------------------------------------

SqliteStore::~SqliteStore() {
    // SQLite can hand back a handle even when opening fails, so this also cleans up after an Open
    // that returned false.
    if (db != nullptr) sqlite3_close_v2(db);
}

bool SqliteStore::Open(const std::string& file, bool readOnly, std::string& error) {
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // The handle is null only when SQLite could not allocate it; otherwise it carries the
        // message.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        return false;
    }
    // Set before the first statement, since that one can already meet a lock held by another
    // process; it then waits up to 5 seconds.
    sqlite3_busy_timeout(db, 5000);
    // SQLite reads the file lazily, so this statement is the first to notice a file that is no
    // database. A read-only connection cannot create the table, so it probes for it with a count
    // instead. The primary key on id is what lets Put recognise an event sent twice.
    const char* schema =
        readOnly ? "SELECT count(*) FROM events"
                 : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE IF NOT EXISTS events(id TEXT PRIMARY KEY, install_id TEXT NOT NULL, "
                   "time REAL NOT NULL, event TEXT NOT NULL, params TEXT NOT NULL, received REAL NOT NULL);"
                   "CREATE INDEX IF NOT EXISTS events_event ON events(event);";
    char* message = nullptr;
    if (sqlite3_exec(db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = std::string(file) + " is not a collector database: " + (message ? message : "?");
        sqlite3_free(message);
        return false;
    }
    return true;
}

PutResult SqliteStore::Put(const std::vector<Row>& rows) {
    // The connection holds one transaction at a time; a second Put running alongside would fail at
    // BEGIN or mix its rows and change counts into this one.
    std::lock_guard lock(mutex);
    PutResult result;
    sqlite3_stmt* insert = nullptr;
    // IMMEDIATE takes the write lock now, so a busy database shows up here and not halfway through
    // the batch. If BEGIN fails, insert stays null, which sqlite3_finalize accepts.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT OR IGNORE INTO events(id, install_id, time, event, params, received) "
                           "VALUES(?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr) != SQLITE_OK) {
        // Copied before the cleanup calls, which can replace the connection's last message.
        result.error = sqlite3_errmsg(db);
        sqlite3_finalize(insert);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    }
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    bool ok = true;
    for (const Row& r : rows) {
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, r.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, r.installId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, r.time);
        sqlite3_bind_text(insert, 4, r.event.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, r.params.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 6, now);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            ok = false;
            break;
        }
        // An ignored insert also ends in SQLITE_DONE, so the change count tells the cases apart.
        // With b already stored, a batch of a, b, a gives stored 1 and duplicates 2.
        if (sqlite3_changes(db) > 0)
            ++result.stored;
        else
            ++result.duplicates;
    }
    sqlite3_finalize(insert);
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        result.error = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The rollback undid the rows counted so far, so the counts go back to zero with them.
        result.stored = result.duplicates = 0;
        return result;
    }
    result.ok = true;
    return result;
}

bool SqliteStore::Dump(std::ostream& out, const std::string& event, std::string& error) {
    std::lock_guard lock(mutex);
    sqlite3_stmt* s = nullptr;
    const char* sql =
        event.empty()
            ? "SELECT id, install_id, time, event, params FROM events ORDER BY rowid"
            : "SELECT id, install_id, time, event, params FROM events WHERE event = ? ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    // Only the filtered statement has a placeholder to bind.
    if (!event.empty()) sqlite3_bind_text(s, 1, event.c_str(), -1, SQLITE_TRANSIENT);
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Row r{text(0), text(1), sqlite3_column_double(s, 2), text(3), text(4)};
        out << RowJson(r) << "\n";
    }
    sqlite3_finalize(s);
    // The loop also ends on an error; lines written before it stay in `out`.
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// ---- ClickHouse ---------------------------------------------------------------

ClickHouseStore::ClickHouseStore(std::string u, std::string t) : url(std::move(u)), table(std::move(t)) {
    while (!url.empty() && url.back() == '/') url.pop_back();
}

// The name goes in unquoted, so it must have passed IsSafeTableName.
std::string ClickHouseStore::CreateTableSql(const std::string& name) {
    return "CREATE TABLE IF NOT EXISTS " + name +
           " (id String, install_id String, time Float64, event String, params String) "
           "ENGINE = ReplacingMergeTree() ORDER BY id";
}

// Prepare sends its SQL as the body; Put sends its SQL in the address and the rows as the body.
// With no client shared between calls, no lock is needed.
bool ClickHouseStore::Query(const std::string& pathAndQuery, const std::string& body, std::string& error) {
    httplib::Client client(url);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(30, 0);
    client.set_write_timeout(30, 0);
    auto res = client.Post(pathAndQuery.c_str(), body, "text/plain");
    if (!res) {
        error = "ClickHouse at " + url + " does not answer (" + httplib::to_string(res.error()) + ")";
        return false;
    }
    if (res->status != 200) {
        std::string text = res->body.substr(0, 300);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        error = "ClickHouse answered " + std::to_string(res->status) + ": " + text;
        return false;
    }
    return true;
}

bool ClickHouseStore::Prepare(std::string& error) {
    return Query("/", CreateTableSql(table), error);
}

// An empty batch succeeds without a request. `stored` counts the rows sent, including ids the
// table already holds, and duplicates stays 0.
PutResult ClickHouseStore::Put(const std::vector<Row>& rows) {
    PutResult result;
    if (rows.empty()) {
        result.ok = true;
        return result;
    }
    std::string body;
    for (const Row& r : rows) body += RowJson(r) + "\n";
    // The table name was checked at start; the statement is fixed, the rows travel as data.
    const std::string query =
        httplib::detail::encode_query_param("INSERT INTO " + table + " FORMAT JSONEachRow");
    if (!Query("/?query=" + query, body, result.error)) return result;
    result.ok = true;
    result.stored = rows.size();
    return result;
}

}  // namespace collector
