// Batch: one upload of the game's analytics plug-in as the collector reads it: JSON lines, each an
// object with the flat columns id, install_id, time, event and params (a JSON object as text). Lines
// that are not such an object are counted and skipped, never stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace collector {

struct Row {
    std::string id;
    std::string installId;
    double time = 0.0;
    std::string event;
    std::string params;
};

struct Batch {
    std::vector<Row> rows;
    size_t rejected = 0;
    std::string firstProblem;  // what was wrong with the first rejected line
};

inline constexpr size_t kMaxIdLength = 128;
inline constexpr size_t kMaxEventLength = 256;

Batch ParseBatch(std::string_view body);
// The row as one JSON line (the same columns), for dumps and for ClickHouse's JSONEachRow.
std::string RowJson(const Row& row);
// A table name ClickHouse may be given as is: [A-Za-z_][A-Za-z0-9_]*, optionally "database." before it.
bool IsSafeTableName(std::string_view name);

}  // namespace collector
