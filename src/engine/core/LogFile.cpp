/*
 * Copies log lines into one file by subscribing a function to Log, and rotates that file by size.
 * Open prepares the path and the file and subscribes last; each line then reaches WriteRecord,
 * which stamps it in UTC, rotates first if the line would pass the limit, then writes and flushes.
 * Close unsubscribes before it closes the file. All of this works on a single state object, so at
 * most one log file is open at a time.
 */
#include "engine/core/LogFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct FileState {
    std::mutex mutex;
    std::string line;  // the line being written; keeps its room, so a line allocates nothing
    LogFileOptions options;
    fs::path path;
    std::FILE* file = nullptr;
    std::uintmax_t bytes = 0;
    // 0 means not subscribed; Log hands out ids from 1.
    int subscription = 0;
};

FileState& State() {
    static FileState state;
    return state;
}

fs::path Rotated(const FileState& s, int index) {
    return s.path.string() + "." + std::to_string(index);
}

// muster.log.(keep-1) -> .keep, ..., muster.log -> .1; the oldest falls off. Errors are ignored: a
// failed rename only means the current file grows on.
void Rotate(FileState& s) {
    std::error_code ignored;
    if (s.options.keep <= 0) {
        fs::remove(s.path, ignored);
        return;
    }
    fs::remove(Rotated(s, s.options.keep), ignored);
    // Goes from the oldest down so that each rename finds its target name free. With keep = 3: .3
    // is removed, .2 becomes .3, .1 becomes .2, and the current file becomes .1 below. With keep =
    // 1 the loop does not run.
    for (int i = s.options.keep - 1; i >= 1; --i) {
        if (fs::exists(Rotated(s, i), ignored)) fs::rename(Rotated(s, i), Rotated(s, i + 1), ignored);
    }
    fs::rename(s.path, Rotated(s, 1), ignored);
}

bool OpenCurrent(FileState& s) {
    // Appending continues a file left by an earlier run or by a failed rotation, which is why the
    // byte count starts from its present size.
    s.file = std::fopen(s.path.c_str(), "a");
    if (!s.file) return false;
    std::error_code ec;
    const auto size = fs::file_size(s.path, ec);
    s.bytes = ec ? 0 : size;
    return true;
}

// Writes the stamp into `text` (64 bytes).
void TimeStamp(char* text) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::snprintf(text, 64, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
}

void WriteRecord(const LogRecord& record) {
    FileState& s = State();
    std::lock_guard lock(s.mutex);
    // After a failed reopen the subscription stays, and later lines end here until Open is called
    // again.
    if (!s.file) return;
    char stamp[64];
    TimeStamp(stamp);
    std::string& line = s.line;
    line.clear();
    line.append(stamp)
        .append(" [")
        .append(LogLevelName(record.level))
        .append("] ")
        .append(record.text)
        .append("\n");
    // With maxBytes 1024 and 1000 bytes written, a line of 24 still fits and one of 25 rotates
    // first. The test for 0 lets a line longer than the limit go whole into an empty file instead
    // of rotating an empty one away.
    if (s.bytes > 0 && s.bytes + line.size() > s.options.maxBytes) {
        std::fclose(s.file);
        s.file = nullptr;
        Rotate(s);
        if (!OpenCurrent(s)) return;  // the folder went away: the console still has the lines
    }
    std::fwrite(line.data(), 1, line.size(), s.file);
    // Flushed per line: the file is most wanted after a crash.
    std::fflush(s.file);
    s.bytes += line.size();
}

void CloseLocked(FileState& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
    s.bytes = 0;
}

}  // namespace

bool LogFile::Open(const LogFileOptions& options, std::string* error) {
    // Comes before the options are checked, so a failed Open leaves no log file open, not even the
    // old one.
    Close();
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (options.directory.empty()) return fail("no folder for the log file");
    // A name that begins with a slash would replace the folder when the two are joined below.
    if (options.name.empty() || options.name.find('/') != std::string::npos)
        return fail("the log file name '" + options.name + "' is not a plain file name");
    std::error_code ec;
    fs::create_directories(options.directory, ec);
    if (ec) return fail("cannot make " + options.directory.string() + ": " + ec.message());
    {
        FileState& s = State();
        std::lock_guard lock(s.mutex);
        s.options = options;
        if (s.options.maxBytes < 1024) s.options.maxBytes = 1024;
        s.path = options.directory / options.name;
        std::error_code sizeError;
        if (fs::exists(s.path, sizeError) && fs::file_size(s.path, sizeError) >= s.options.maxBytes)
            Rotate(s);
        if (!OpenCurrent(s)) {
            // Built before CloseLocked, which clears the path.
            const std::string why = "cannot write " + s.path.string();
            CloseLocked(s);
            return fail(why);
        }
    }
    // Outside the file lock: Log calls WriteRecord under its own lock, in that order only.
    State().subscription = Log::Subscribe(WriteRecord);
    return true;
}

void LogFile::Close() {
    FileState& s = State();
    if (s.subscription != 0) {
        // Done before the file lock is taken: a writer holds the log's lock and then waits for the
        // file's, so the reverse order here could deadlock.
        Log::Unsubscribe(s.subscription);
        s.subscription = 0;
    }
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
}

bool LogFile::IsOpen() {
    FileState& s = State();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr;
}

fs::path LogFile::Path() {
    FileState& s = State();
    std::lock_guard lock(s.mutex);
    // The path alone does not tell: it stays set when a reopen after rotation fails.
    return s.file ? s.path : fs::path();
}

fs::path DefaultLogDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // The XDG rules: a relative value is to be ignored.
    if (state && *state == '/') return fs::path(state) / "muster";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".local" / "state" / "muster";
    return {};
}

}  // namespace engine
