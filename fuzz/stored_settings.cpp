// The stored-settings file on any bytes: opened (checked, moved aside when damaged, or used in memory),
// read, written, saved and reopened. Whatever opened must read back what was saved.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Chosen once per process; the process id keeps fuzzers running side by side out of each
    // other's folder.
    static const std::filesystem::path folder = [] {
        engine::Log::SetConsoleEnabled(false);
        return std::filesystem::temp_directory_path() /
               ("muster-fuzz-settings-" + std::to_string(::getpid()));
    }();
    std::error_code ec;
    // Each input starts from an empty folder, so files left by the previous one cannot affect it.
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path db = folder / "settings.db";
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before Open reads the file.
    std::ofstream(db, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    using engine::StoredSettings;
    const bool opened = StoredSettings::Open(db);
    for (const auto& entry : StoredSettings::List()) (void)StoredSettings::GetString(entry.key);
    StoredSettings::SetString("USER_DATA", "{\"gold\":1}");
    StoredSettings::SetInt("OFFLINE", 3);
    const bool saved = StoredSettings::Save();
    StoredSettings::Close();
    // The round trip is demanded only if both opening and saving succeeded. The reopened store
    // must then give 3 for OFFLINE, or the trap reports a failure.
    if (opened && saved) {
        StoredSettings::ResetForTests();
        if (!StoredSettings::Open(db) || StoredSettings::GetInt("OFFLINE") != 3) __builtin_trap();
        StoredSettings::Close();
    }
    StoredSettings::ResetForTests();
    std::filesystem::remove_all(folder, ec);
    return 0;
}
