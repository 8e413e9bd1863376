// The player record ("USER_DATA") on any text: read, repaired into range, written, read back. A record
// that reads must come back identical, and a repaired one must need no second repair.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "game/data/UserData.h"
#include "game/data/UserDataRepair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    UserData ud;
    try {
        ud = UserData::GetUserData(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const UserDataError&) {
        return 0;
    }
    const UserDataLimits limits{
        60, [](int32_t id) { return (id >= 101 && id <= 120) || (id >= 201 && id <= 220); }};
    RepairUserData(ud, limits);
    if (!RepairUserData(ud, limits).empty()) __builtin_trap();
    const std::string text = ud.GetJsonString();
    const UserData again = UserData::GetUserData(text);
    if (again.GetJsonString() != text) __builtin_trap();
    return 0;
}
