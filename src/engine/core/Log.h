// Log: the engine's log with three levels and subscribers (the on-screen
// panel, tests that assert on expected error lines). Thread-safe to write;
// subscribers are called on the writing thread, under the log's lock.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };
// "info", "warning" or "error": the word the console and the log file print.
const char* LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
  public:
    using Subscriber = std::function<void(const LogRecord&)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Returns an id for Unsubscribe.
    static int Subscribe(Subscriber subscriber);
    static void Unsubscribe(int id);

    // Lines below this level are not printed to stderr (subscribers still get them).
    static void SetConsoleLevel(LogLevel level);
    static void SetConsoleEnabled(bool enabled);

    // Called for each line written while no LogCapture is alive (the test harness fails a test on
    // an error nobody expected). One observer; nullptr removes it.
    static void SetUncapturedObserver(Subscriber observer);
};

// Collects log lines while alive; tests use it to assert on expected errors
// and to keep them off the console. A capture of some lines (`onlyLinesWith`)
// takes only the lines containing one of the fragments; others pass it by.
class LogCapture {
  public:
    explicit LogCapture(bool silence = true);
    explicit LogCapture(std::vector<std::string> onlyLinesWith, bool silence = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> Records() const;
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    int Count(LogLevel level) const;
    void Clear();

    // Whether this capture takes the line (the log asks, under its lock).
    bool Takes(std::string_view text) const;
    bool Silences() const { return silenced; }
    void Add(const LogRecord& record);

  private:
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
    std::vector<std::string> fragments;  // empty: every line
    bool silenced = false;
};

}  // namespace engine
