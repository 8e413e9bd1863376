/*
 * Enables the crash reporter, then crashes the process on purpose; only a failed enable returns.
 */
#include "sdk/crash/CrashTestCommand.h"

#include "sdk/crash/CrashReporter.h"

namespace sdk {

int RunCrashTestCommand(const std::filesystem::path& dataDirectory, std::ostream& err) {
    const std::filesystem::path folder = dataDirectory / "crashes";
    if (!CrashReporter::EnableExceptionHandler(folder)) {
        err << "muster: crash-test: cannot write reports into " << folder.string() << "\n";
        return 1;
    }
    err << "muster: crash-test: crashing now; the report goes to " << folder.string() << "\n";
    // SIGSEGV ends the process without flushing streams, so the message must go out now.
    err.flush();
    CrashReporter::CrashForTest();
}

}  // namespace sdk
