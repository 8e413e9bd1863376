// Store: where the collector keeps events. SqliteStore (the embedded default: each id stored once,
// committed with fsync before the batch is acknowledged) and ClickHouseStore (JSONEachRow inserts into
// a ReplacingMergeTree ordered by id, so re-sent ids collapse; read it with FINAL).
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "Batch.h"

namespace collector {

struct PutResult {
    bool ok = false;
    size_t stored = 0;      // new ids written
    size_t duplicates = 0;  // ids already there (SQLite only; ClickHouse collapses them later)
    std::string error;
};

class Store {
  public:
    virtual ~Store() = default;
    virtual PutResult Put(const std::vector<Row>& rows) = 0;
};

class SqliteStore : public Store {
  public:
    ~SqliteStore() override;
    // Opens or creates the database; false with `error` set when it cannot be used.
    bool Open(const std::string& file, bool readOnly, std::string& error);
    PutResult Put(const std::vector<Row>& rows) override;
    // Every stored event as a JSON line in arrival order; `event` non-empty keeps only that name.
    bool Dump(std::ostream& out, const std::string& event, std::string& error);

  private:
    std::mutex mutex;
    sqlite3* db = nullptr;
};

class ClickHouseStore : public Store {
  public:
    // `url`: http(s)://host:port of ClickHouse's HTTP interface; `table` must be IsSafeTableName.
    ClickHouseStore(std::string url, std::string table);
    // Creates the table when it is missing; false with `error` when ClickHouse does not agree.
    bool Prepare(std::string& error);
    PutResult Put(const std::vector<Row>& rows) override;
    static std::string CreateTableSql(const std::string& table);

  private:
    bool Query(const std::string& pathAndQuery, const std::string& body, std::string& error);
    std::string url;
    std::string table;
};

}  // namespace collector
