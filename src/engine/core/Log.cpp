#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <memory>

namespace engine {
namespace {

struct LogState {
    std::recursive_mutex mutex;
    std::map<int, std::shared_ptr<Log::Subscriber>> subscribers;
    // The outermost write's record and list of subscribers, kept with their room: a line then costs no
    // allocation. A subscriber that logs gets fresh ones.
    int writing = 0;
    LogRecord record;
    std::vector<std::shared_ptr<Log::Subscriber>> called;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
    int consoleMuted = 0;  // > 0 while a silencing capture is alive
    bool consoleEnabled = true;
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
    if (s.consoleEnabled && s.consoleMuted == 0 && level >= s.consoleLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    }
    if (s.subscribers.empty()) return;
    struct Depth {
        int& count;
        explicit Depth(int& count) : count(count) { ++count; }
        ~Depth() { --count; }
    };
    // A copy of the list, so a subscriber may unsubscribe itself while being called.
    if (s.writing == 0) {
        Depth depth(s.writing);
        s.record.level = level;
        s.record.text.assign(text);
        s.called.clear();
        for (auto& entry : s.subscribers) s.called.push_back(entry.second);
        for (auto& fn : s.called) (*fn)(s.record);
        s.called.clear();
        return;
    }
    Depth depth(s.writing);
    LogRecord record{level, std::string(text)};
    std::vector<std::shared_ptr<Log::Subscriber>> called;
    for (auto& entry : s.subscribers) called.push_back(entry.second);
    for (auto& fn : called) (*fn)(record);
}

int Log::Subscribe(Subscriber subscriber) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.subscribers.emplace(id, std::make_shared<Subscriber>(std::move(subscriber)));
    return id;
}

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

void Log::SetConsoleEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleEnabled = enabled;
}

LogCapture::LogCapture(bool silence) : silenced(silence) {
    id = Log::Subscribe([this](const LogRecord& r) {
        std::lock_guard lock(mutex);
        records.push_back(r);
    });
    if (silenced) {
        std::lock_guard lock(State().mutex);
        ++State().consoleMuted;
    }
}

LogCapture::~LogCapture() {
    Log::Unsubscribe(id);
    if (silenced) {
        std::lock_guard lock(State().mutex);
        --State().consoleMuted;
    }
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
