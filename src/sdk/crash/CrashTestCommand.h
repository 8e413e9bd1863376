// `muster [--data-dir DIR] crash-test`: a deliberate crash for checking the crash reports end to end. The
// crash reporter is enabled on DIR's "crashes" folder, as a game start would, and the process dies of
// SIGSEGV; the next start of the game finds the report and uploads it.
#pragma once

#include <filesystem>
#include <ostream>

namespace sdk {

// Returns only when the reporter could not be enabled (exit code 1).
int RunCrashTestCommand(const std::filesystem::path& dataDirectory, std::ostream& err);

}  // namespace sdk
