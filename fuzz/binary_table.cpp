// The binary table reader on any bytes, as each of the three row classes: a table file in the content
// package may be truncated or forged.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/Log.h"
#include "game/data/ExcelManager.h"
#include "game/data/Language.h"
#include "game/data/RoleData.h"
#include "game/data/StageData.h"

namespace {

template <TableRow T>
void ReadAs(std::span<const uint8_t> bytes) {
    TableMap<T> rows;
    try {
        ExcelManager::ReadDataBin<T>(bytes, rows, "fuzz.bytes");
    } catch (const TableLoadError&) {
        return;
    }
    // What reads must write back to bytes that read as the same rows.
    const auto written = ExcelManager::WriteDataBin<T>(rows);
    TableMap<T> again;
    ExcelManager::ReadDataBin<T>(written, again, "again.bytes");
    if (again.size() != rows.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    const std::span<const uint8_t> bytes(data, size);
    ReadAs<StageData>(bytes);
    ReadAs<RoleData>(bytes);
    ReadAs<Language>(bytes);
    return 0;
}
