/*
 * Writes a small text report when the process dies of a fatal signal or an uncaught exception, and
 * reads such reports back in a later run. EnableExceptionHandler prepares the folder text, load
 * address, unwinder and alternate stack up front, because little may be done inside a signal
 * handler. Both crash paths meet in WriteReport, whose line format Parse must match.
 * CollectPending gathers the parsed reports and Summary turns one into a log line.
 */
#include "sdk/crash/CrashReporter.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace sdk {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
// The line break is part of the constant, so Parse adds one to the line it read before comparing.
constexpr const char* kMagic = "muster crash report 1\n";

// Everything the handler needs is prepared before any crash: no allocation happens in it.
char reportFolder[4096] = {};
bool initialized = false;
bool debugMode = false;
uintptr_t executableBase = 0;
std::terminate_handler previousTerminate = nullptr;
// Slot i holds the action that was in place for kSignals[i], so the two arrays must keep the same
// order.
struct sigaction previousActions[std::size(kSignals)] = {};
std::unique_ptr<char[]> alternateStack;
// Stays 1 after a report, so a process writes at most one until ResetForTests clears it.
volatile sig_atomic_t writing = 0;

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
    }
    return "signal";
}

// ---- async-signal-safe writing -------------------------------------------------------------------
void WriteText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        // write may take only part of the text, so the loop goes on from where it stopped. On an
        // error it gives up, as a handler has nobody to report to.
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Decimal or hexadecimal digits into `out` (at least 24 bytes).
void FormatNumber(unsigned long long value, int base, char* out) {
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are reversed below: 26 in base 16 gives 'a', then '1', and
    // ends as "1a". The loop body runs at least once, so 0 becomes "0", and stopping at 23 digits
    // leaves room for the terminator.
    do {
        const int d = static_cast<int>(value % static_cast<unsigned>(base));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<unsigned>(base);
    } while (value != 0 && n < 23);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
}

void WriteNumber(int fd, unsigned long long value, int base = 10) {
    char text[24];
    FormatNumber(value, base, text);
    if (base == 16) WriteText(fd, "0x");
    WriteText(fd, text);
}

// Writes one report; `reason` and `detail` are plain texts, `signal` 0 for an exception.
void WriteReport(int signal, const char* detail) {
    if (writing) return;  // a crash inside the writer: give up on the second report
    writing = 1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The folder takes at most 4095 characters. The rest is at most 7 + 20 + 1 + 20 + 4 = 52 with
    // two 64-bit numbers, so the 64 extra bytes also hold the terminator.
    char path[4096 + 64];
    char number[24];
    std::strcpy(path, reportFolder);
    std::strcat(path, "/crash-");
    FormatNumber(static_cast<unsigned long long>(now.tv_sec), 10, number);
    std::strcat(path, number);
    std::strcat(path, "-");
    FormatNumber(static_cast<unsigned long long>(::getpid()), 10, number);
    std::strcat(path, number);
    std::strcat(path, ".txt");
    // O_EXCL makes open fail if the name is taken, so an existing file is never overwritten. Mode
    // 0600 lets only the owner read the report.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    WriteText(fd, kMagic);
    WriteText(fd, "time: ");
    WriteNumber(fd, static_cast<unsigned long long>(now.tv_sec));
    WriteText(fd, "\nreason: ");
    if (signal != 0) {
        WriteText(fd, "signal ");
        WriteNumber(fd, static_cast<unsigned long long>(signal));
        WriteText(fd, " (");
        WriteText(fd, SignalName(signal));
        WriteText(fd, ")");
    } else {
        WriteText(fd, "uncaught exception: ");
        WriteText(fd, detail);
    }
    WriteText(fd, "\nbase: ");
    // Frame addresses change with the load address; subtracting this base from an address in the
    // executable gives its place in the file.
    WriteNumber(fd, executableBase, 16);
    WriteText(fd, "\nbacktrace:\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Writes straight to the descriptor, whereas backtrace_symbols would allocate its result.
    backtrace_symbols_fd(frames, count, fd);
    // Parse takes a report without this last line as cut short.
    WriteText(fd, "end\n");
    ::fsync(fd);
    ::close(fd);
}

// The signal is blocked while its own handler runs, so the one raised at the end takes effect when
// the handler returns.
void OnFatalSignal(int signal, siginfo_t*, void*) {
    WriteReport(signal, "");
    // SA_RESETHAND put the default action back: the process dies of the same signal.
    ::raise(signal);
}

void OnTerminate() {
    // Static and therefore zero-filled; the copy below never touches the last byte, so a long
    // message is cut to 511 characters and still terminated.
    static char detail[512];
    std::strcpy(detail, "unknown");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is the way to learn the type of the current exception and reach its
            // message.
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::strncpy(detail, e.what(), sizeof(detail) - 1);
        } catch (...) {
            std::strcpy(detail, "not a std::exception");
        }
    }
    // Parse reads the reason as a single line, so a line break in the message would lose the rest
    // of it.
    for (char& c : detail)
        if (c == '\n' || c == '\r') c = ' ';
    WriteReport(0, detail);
    // One report per crash: the abort below must not write a second.
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

int FindExecutableBase(dl_phdr_info* info, size_t, void* data) {
    // The first entry is the executable itself.
    *static_cast<uintptr_t*>(data) = info->dlpi_addr;
    // A non-zero return ends the walk after this first entry.
    return 1;
}

// "app(_Z3foov+0x1a) [0x10]" becomes "app(foo()+0x1a) [0x10]". A frame without a symbol, such as
// "app(+0x1a)", or with a name that doesn't demangle comes back unchanged.
std::string Demangle(const std::string& frame) {
    // backtrace_symbols form: module(symbol+0xoff) [0xaddr]
    const size_t open = frame.find('(');
    const size_t plus = frame.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return frame;
    const std::string mangled = frame.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !name) return frame;
    return frame.substr(0, open + 1) + name.get() + frame.substr(plus);
}

}  // namespace

void CrashReporter::SetDebugMode(bool debug) {
    debugMode = debug;
}

bool CrashReporter::IsDebugMode() {
    return debugMode;
}

// May be called again to change the folder. The signal and terminate handlers are installed only
// the first time; otherwise the saved previous actions would be replaced by the reporter's own and
// could not be restored.
bool CrashReporter::EnableExceptionHandler(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string text = folder.string();
    // The size check keeps the copy into the fixed buffer within bounds, terminator included.
    if (error || text.size() >= sizeof(reportFolder) || !std::filesystem::is_directory(folder)) {
        engine::Log::Error("[Crash] cannot use the report folder " + text +
                           (error ? ": " + error.message() : std::string()));
        return false;
    }
    ::chmod(text.c_str(), 0700);
    std::strcpy(reportFolder, text.c_str());
    dl_iterate_phdr(&FindExecutableBase, &executableBase);
    // The first backtrace loads the unwinder; that must not happen inside a signal handler.
    void* warm[2];
    backtrace(warm, 2);

    if (!alternateStack) {
        // A stack overflow crashes with no stack left: the handler runs on its own.
        const size_t size = 64 * 1024;
        // Kept in a static pointer because the memory must stay valid as long as a handler may run
        // on it. sigaltstack registers it for the calling thread.
        alternateStack = std::make_unique<char[]>(size);
        stack_t stack{};
        stack.ss_sp = alternateStack.get();
        stack.ss_size = size;
        sigaltstack(&stack, nullptr);
    }
    if (!initialized) {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action {};
            action.sa_sigaction = &OnFatalSignal;
            // SA_SIGINFO selects the three-argument handler, and SA_ONSTACK makes it run on the
            // alternate stack.
            action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(kSignals[i], &action, &previousActions[i]);
        }
        previousTerminate = std::set_terminate(&OnTerminate);
    }
    initialized = true;
    if (debugMode) engine::Log::Info("[Crash] reports go to " + text);
    return true;
}

bool CrashReporter::IsInitialized() {
    return initialized;
}

std::filesystem::path CrashReporter::Folder() {
    return std::filesystem::path(reportFolder);
}

// Reads the format WriteReport produces and skips header lines it doesn't know, such as "base:".
// `report` is untouched if the first line doesn't match, but it may be partly filled when false is
// returned for a missing reason.
bool CrashReporter::Parse(const std::filesystem::path& file, CrashReport& report) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line) || line + "\n" != kMagic) return false;
    report = CrashReport{};
    report.file = file;
    bool inFrames = false;
    bool ended = false;
    while (std::getline(in, line)) {
        if (inFrames) {
            if (line == "end") {
                ended = true;
                break;
            }
            // Lines past the limit are dropped, but reading goes on so that "end" is still found.
            if (report.frames.size() < static_cast<size_t>(kMaxFrames))
                report.frames.push_back(Demangle(line));
        } else if (line.rfind("time: ", 0) == 0) {
            report.unixTime = std::strtoll(line.c_str() + 6, nullptr, 10);
        } else if (line.rfind("reason: ", 0) == 0) {
            // The writer's longest exception reason is 20 + 511 = 531 characters, so 600 cuts only
            // text from elsewhere.
            report.reason = line.substr(8, 600);
        } else if (line == "backtrace:") {
            inFrames = true;
        }
    }
    // A report cut short (the process was killed mid-write) still tells its reason.
    if (!ended) report.frames.push_back("(backtrace cut short)");
    return !report.reason.empty();
}

// Returns the reports oldest first, with the path deciding between equal times. The files stay in
// place, so a second call finds them again.
std::vector<CrashReport> CrashReporter::CollectPending(const std::filesystem::path& folder) {
    std::vector<CrashReport> reports;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return reports;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.rfind("crash-", 0) != 0 || entry.path().extension() != ".txt")
            continue;
        // If the size can't be read, file_size returns the largest possible value, so that file is
        // skipped here too.
        if (entry.file_size(error) > 1024 * 1024) {
            engine::Log::Warning("[Crash] " + entry.path().string() + " is too large for a report; skipped");
            continue;
        }
        CrashReport report;
        if (!Parse(entry.path(), report)) {
            engine::Log::Warning("[Crash] " + entry.path().string() + " is not a crash report; skipped");
            continue;
        }
        reports.push_back(std::move(report));
    }
    std::sort(reports.begin(), reports.end(), [](const CrashReport& a, const CrashReport& b) {
        return a.unixTime != b.unixTime ? a.unixTime < b.unixTime : a.file < b.file;
    });
    return reports;
}

std::string CrashReporter::Summary(const CrashReport& report) {
    // The innermost frame with a name that is neither the reporter's nor the C library's (which hold
    // the handler and the signal's return).
    std::string top = "an unnamed frame";
    for (const std::string& frame : report.frames) {
        const size_t open = frame.find('(');
        // Searches from the end because a demangled name may itself contain a plus, as operator+
        // does.
        const size_t plus = frame.rfind('+');
        if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) continue;
        const std::string name = frame.substr(open + 1, plus - open - 1);
        if (name.find("CrashReporter") != std::string::npos || frame.find("libc.so") != std::string::npos)
            continue;
        top = name;
        break;
    }
    return "[Crash] the last run crashed: " + report.reason + ", " + std::to_string(report.frames.size()) +
           " frames, in " + top + " (" + report.file.filename().string() + ")";
}

void CrashReporter::CrashForTest() {
    ::raise(SIGSEGV);
    // Reached only if the raised signal didn't end the process, for example because it is ignored.
    std::abort();
}

MUSTER_REGISTER_RESET("CrashReporter", Game, &CrashReporter::ResetForTests);

void CrashReporter::ResetForTests() {
    // Without an earlier installation there are no saved handlers to put back. The alternate stack
    // is kept and used again by the next EnableExceptionHandler.
    if (initialized) {
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
        std::set_terminate(previousTerminate);
    }
    initialized = false;
    debugMode = false;
    reportFolder[0] = '\0';
    writing = 0;
}

}  // namespace sdk
