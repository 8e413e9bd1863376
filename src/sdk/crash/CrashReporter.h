// CrashReporter: the crash-reporting SDK's desktop stand-in. Once enabled, a fatal signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) or an uncaught exception writes a report into its folder with only
// async-signal-safe calls: the reason, the executable's load address and a backtrace. The process then
// dies as it would have. The next start reads the reports (CollectPending), demangles their frames and
// hands them to whoever uploads them. Not a debugger: nothing is done in the dying process beyond the
// write.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sdk {

struct CrashReport {
    std::filesystem::path file;
    std::string reason;               // "signal 11 (SIGSEGV)" or "uncaught exception: ..."
    long long unixTime = 0;           // when it happened
    std::vector<std::string> frames;  // innermost first, symbol names demangled where known
};

class CrashReporter {
  public:
    static void SetDebugMode(bool debug);
    static bool IsDebugMode();
    // Installs the signal and terminate handlers; reports go to `folder` (made with mode 0700). False,
    // logged, when the folder cannot be made; the handlers are not installed then.
    static bool EnableExceptionHandler(const std::filesystem::path& folder);
    static bool IsInitialized();
    static std::filesystem::path Folder();

    // Reports left by earlier runs, oldest first. A file that is not a report is logged and skipped.
    static std::vector<CrashReport> CollectPending(const std::filesystem::path& folder);
    // Reads one report file; false when it is not one.
    static bool Parse(const std::filesystem::path& file, CrashReport& report);
    // A one-line summary for the log.
    static std::string Summary(const CrashReport& report);

    // Development and test hook: raises SIGSEGV in this process.
    [[noreturn]] static void CrashForTest();

    // Handlers removed, flags cleared (test harness only).
    static void ResetForTests();
};

}  // namespace sdk
