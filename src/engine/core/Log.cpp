/*
 * Hands each written line, on the writing thread and under one process-wide lock, first to the
 * live captures, then to stderr, then to the uncaptured observer and last to the subscribers.
 * Captures decide what follows: one that takes a line keeps it from the observer, and a silencing
 * one keeps it off the console too, while subscribers get it regardless. The lists and settings
 * sit in one state object made on first use. A capture is registered there for its whole lifetime
 * and guards its own records with a second lock.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace engine {
namespace {

struct LogState {
    // Recursive, because subscribers and the observer run with it held and may log, subscribe or
    // unsubscribe on the same thread; a plain mutex would deadlock there.
    std::recursive_mutex mutex;
    // Ids only grow, so the ordered map calls subscribers in the order they subscribed. Shared
    // ownership keeps a function alive through its own call when it unsubscribes itself.
    std::map<int, std::shared_ptr<Log::Subscriber>> subscribers;
    // The outermost write's record and list of subscribers, kept with their room: a line then costs no
    // allocation. A subscriber that logs gets fresh ones.
    int writing = 0;
    LogRecord record;
    std::vector<std::shared_ptr<Log::Subscriber>> called;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
    bool consoleEnabled = true;
    std::vector<LogCapture*> captures;  // live ones, oldest first
    Log::Subscriber uncaptured;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Lowers the count even when a subscriber throws; otherwise no later write would count as
    // outermost again.
    struct Depth {
        int& count;
        explicit Depth(int& count) : count(count) { ++count; }
        ~Depth() { --count; }
    };
    // The outermost write fills the state's record and list, which keep their room: a line then costs no
    // allocation. A write from inside a capture or subscriber gets fresh ones.
    const bool outermost = s.writing == 0;
    // Raised only after `outermost` is read. A plain write sees 0; a subscriber that logs during
    // it sees 1 and fills its own record, so the one still being handed out stays intact.
    Depth depth(s.writing);
    LogRecord nestedRecord;
    LogRecord& record = outermost ? s.record : nestedRecord;
    record.level = level;
    record.text.assign(text);
    bool captured = false;
    bool silenced = false;
    for (LogCapture* capture : s.captures) {
        if (!capture->Takes(text)) continue;
        capture->Add(record);
        captured = true;
        silenced = silenced || capture->Silences();
    }
    if (s.consoleEnabled && !silenced && level >= s.consoleLevel) {
        // A string_view need not end in a zero byte, so the length is passed as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    }
    if (!captured && s.uncaptured) s.uncaptured(record);
    if (s.subscribers.empty()) return;
    // A copy of the list, so a subscriber may unsubscribe itself while being called.
    std::vector<std::shared_ptr<Log::Subscriber>> nestedCalled;
    std::vector<std::shared_ptr<Log::Subscriber>>& called = outermost ? s.called : nestedCalled;
    called.clear();
    for (auto& entry : s.subscribers) called.push_back(entry.second);
    for (auto& fn : called) (*fn)(record);
    // Releases the functions at once but keeps the vector's room.
    called.clear();
}

int Log::Subscribe(Subscriber subscriber) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.subscribers.emplace(id, std::make_shared<Subscriber>(std::move(subscriber)));
    return id;
}

// Waits for a write in progress on another thread, so the subscriber is not running there once
// this returns. An unknown id changes nothing.
void Log::Unsubscribe(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.subscribers.erase(id);
}

void Log::SetConsoleLevel(LogLevel level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

void Log::SetUncapturedObserver(Subscriber observer) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.uncaptured = std::move(observer);
}

void Log::SetConsoleEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleEnabled = enabled;
}

LogCapture::LogCapture(bool silence) : LogCapture(std::vector<std::string>{}, silence) {}

LogCapture::LogCapture(std::vector<std::string> onlyLinesWith, bool silence)
    : fragments(std::move(onlyLinesWith)), silenced(silence) {
    std::lock_guard lock(State().mutex);
    State().captures.push_back(this);
}

// Leaving the list under the log's lock ensures that no write on another thread is still using
// this capture when its members go.
LogCapture::~LogCapture() {
    std::lock_guard lock(State().mutex);
    std::erase(State().captures, this);
}

bool LogCapture::Takes(std::string_view text) const {
    if (fragments.empty()) return true;
    for (const std::string& f : fragments)
        if (text.find(f) != std::string_view::npos) return true;
    return false;
}

void LogCapture::Add(const LogRecord& record) {
    std::lock_guard lock(mutex);
    records.push_back(record);
}

std::vector<LogRecord> LogCapture::Records() const {
    std::lock_guard lock(mutex);
    return records;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex);
    for (auto& r : records)
        if (r.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(mutex);
    for (auto& r : records)
        if (r.level == level && r.text.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(mutex);
    int n = 0;
    for (auto& r : records) n += r.level == level ? 1 : 0;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    records.clear();
}

}  // namespace engine
