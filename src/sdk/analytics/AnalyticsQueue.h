// AnalyticsQueue: the analytics plug-in's durable queue of events and user properties, one SQLite file
// in WAL mode beside (not inside) the stored settings. Append commits in the call with
// synchronous=NORMAL: the row survives a killed process once Append returns, and Checkpoint (run by the
// uploader about once a second) makes it survive a power cut. Ids are the install id and a sequence that
// is never reused. Every operation is thread-safe; each holds the queue's lock only for one statement.
// Not the uploader (AnalyticsUploader) and not the game's façade.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct QueuedEvent {
    int64_t seq = 0;
    std::string id;      // install id + "-" + seq
    double time = 0.0;   // Unix seconds (UTC) when it was appended
    std::string event;   // the event name, or kUserPropertyEvent
    std::string params;  // a JSON object as text
    bool sent = false;   // tail only: already acknowledged by the collector
};

// The event name under which a user property travels (cannot clash with the game's event names).
inline constexpr const char* kUserPropertyEvent = "$user_property";

class AnalyticsQueue {
  public:
    static constexpr int64_t kDefaultCapacity = 100000;
    // Acknowledged events kept for `muster analytics tail`.
    static constexpr int64_t kSentHistory = 1000;

    AnalyticsQueue() = default;
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    // Opens (creating it, mode 0600) the queue file; false with a log line when it cannot be used.
    // `readOnly` opens an existing file for inspection and creates nothing.
    bool Open(const std::filesystem::path& file, int64_t capacity = kDefaultCapacity, bool readOnly = false);
    void Close();
    bool IsOpen() const;

    // The install id (random, made with the file, kept in it).
    std::string InstallId() const;

    // Appends one event and returns its id; nullopt (with a log line) when the file cannot be written.
    // At capacity the oldest events are dropped first: one error line per run, and a stored counter.
    std::optional<std::string> Append(const std::string& event, const std::string& paramsJson, double time);
    // As above, the id written into `id` (its room reused); false when nothing was queued.
    bool Append(const std::string& event, const std::string& paramsJson, double time, std::string& id);

    // Up to `maxEvents` of the oldest queued events whose JSON lines fit in `maxBytes` (always at least
    // one when the queue is not empty, however large it is).
    std::vector<QueuedEvent> Peek(size_t maxEvents, size_t maxBytes);
    // Removes acknowledged events (they move to the short sent history).
    bool Acknowledge(const std::vector<QueuedEvent>& events, double sentTime);

    int64_t Count();
    std::optional<double> OldestTime();
    int64_t DroppedCount();
    // The last N events, queued or sent, oldest first.
    std::vector<QueuedEvent> Tail(int64_t n);

    // The result of the last upload attempt, kept in the file for `muster analytics status`.
    void SetLastUpload(double time, const std::string& result);
    std::optional<std::pair<double, std::string>> LastUpload();

    // Moves the WAL into the database with fsync (power-loss safety); cheap when nothing changed.
    void Checkpoint();

    // One JSON line (id, install_id, time, event, params) as the collector takes it.
    static std::string JsonLine(const QueuedEvent& event, const std::string& installId);

  private:
    bool Exec(const char* sql);
    std::optional<std::string> Meta(const std::string& key);
    void SetMeta(const std::string& key, const std::string& value);

    mutable std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    std::filesystem::path path;
    std::string installId;
    int64_t capacity = kDefaultCapacity;
    int64_t count = 0;
    bool dropLogged = false;
    std::mutex checkpointMutex;
    sqlite3* checkpointDb = nullptr;
};

}  // namespace sdk
