/*
 * Holds one running queue and uploader pair for the whole process and sends every static call to
 * it under one mutex. An event goes from the public call through the Queue helper into the queue,
 * and the uploader is then notified to send it from its own thread. Start builds a new pair off to
 * the side and publishes it only once the queue is open, while Stop takes the pair out under the
 * lock and destroys it afterwards.
 */
#include "sdk/analytics/AnalyticsSdk.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"

namespace sdk {
namespace {

// The uploader keeps a reference to the queue, so the queue is declared first and destroyed last.
// The destructor joins the uploader's thread before either member goes.
struct Running {
    AnalyticsQueue queue;
    std::unique_ptr<AnalyticsUploader> uploader;
    ~Running() {
        if (uploader) uploader->Stop();
    }
};

struct State {
    std::mutex mutex;
    std::unique_ptr<Running> running;
};

State& GetState() {
    MUSTER_REGISTER_RESET("AnalyticsSdk", Game, &AnalyticsSdk::Stop);
    static State state;
    return state;
}

bool Queue(const std::string& name, const std::string& json, std::string& id) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Before Start, after Stop or after a failed Start there is no pair, so nothing is queued and
    // `id` is left untouched.
    if (!s.running) return false;
    const bool queued = s.running->queue.Append(name, json, engine::WallClock::NowUtcSeconds(), id);
    if (queued && s.running->uploader) s.running->uploader->Notify();
    return queued;
}

std::optional<std::string> Queue(const std::string& name, const std::string& json) {
    std::string id;
    if (!Queue(name, json, id)) return std::nullopt;
    return id;
}

}  // namespace

std::filesystem::path AnalyticsSdk::QueueFileIn(const std::filesystem::path& dataFolder) {
    return dataFolder / "analytics.db";
}

bool AnalyticsSdk::Start(const Config& config) {
    // The old pair must be gone before the queue file is opened again. If Open then fails, the SDK
    // is left stopped.
    Stop();
    auto running = std::make_unique<Running>();
    if (!running->queue.Open(config.queueFile, config.capacity)) return false;
    UploaderOptions options = config.uploader;
    options.url = config.url;
    options.caFile = config.caFile;
    running->uploader = std::make_unique<AnalyticsUploader>(running->queue, options);
    running->uploader->Start();
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.running = std::move(running);
    return true;
}

void AnalyticsSdk::Stop() {
    std::unique_ptr<Running> running;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        running = std::move(s.running);
    }
    running.reset();  // joins the uploader outside the lock, so appends on other threads never wait on it
}

bool AnalyticsSdk::IsStarted() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.running != nullptr;
}

std::optional<std::string> AnalyticsSdk::OnNewEvent(const std::string& eventId,
                                                    const std::string& jsonParams) {
    return Queue(eventId, jsonParams);
}

std::optional<std::string> AnalyticsSdk::FlushCurrentUserInfo(const std::string& json) {
    return Queue(kUserPropertyEvent, json);
}

bool AnalyticsSdk::OnNewEvent(const std::string& eventId, const std::string& jsonParams, std::string& id) {
    return Queue(eventId, jsonParams, id);
}

bool AnalyticsSdk::FlushCurrentUserInfo(const std::string& json, std::string& id) {
    return Queue(kUserPropertyEvent, json, id);
}

int64_t AnalyticsSdk::UploadedCount() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Each Start makes a new uploader, so this count begins again at 0.
    return s.running && s.running->uploader ? s.running->uploader->UploadedCount() : 0;
}

int64_t AnalyticsSdk::QueuedCount() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.running ? s.running->queue.Count() : 0;
}

}  // namespace sdk
