// The spreadsheet-export reader (what tablegen and the game's CSV loader use) on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"
#include "game/data/ExcelManager.h"
#include "game/data/Language.h"
#include "game/data/RoleData.h"
#include "game/data/StageData.h"

namespace {

// A TableLoadError is an accepted answer to bad text. Another exception type would escape and stop
// the fuzzer as a finding.
template <TableRow T>
void ReadAs(std::string_view text) {
    TableMap<T> rows;
    try {
        ExcelManager::ReadDataCsv<T>(text, rows, "fuzz.csv");
    } catch (const TableLoadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once, so the console is silenced on the first input only.
    static const bool quiet = (engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    // The view carries its length, since the fuzzer's bytes have no terminating zero.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAs<StageData>(text);
    ReadAs<RoleData>(text);
    ReadAs<Language>(text);
    return 0;
}
