// AnalyticsUploader: the analytics plug-in's own thread. It sends the queue's oldest events in batches
// (at most 100 events or 64 KB of JSON lines) by HTTPS POST to the collector, removes them only after a
// 2xx answer, backs off exponentially with jitter after a failure (up to 5 minutes), and checkpoints
// the queue about once a second. It never touches the game; the main thread only calls Notify.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sdk/analytics/AnalyticsQueue.h"

namespace sdk {

struct UploaderOptions {
    std::string url;     // the collector's batch address
    std::string caFile;  // an extra CA bundle trusted beside the system's ("" for none)
    size_t maxEvents = 100;
    size_t maxBytes = 64 * 1024;
    double firstRetrySeconds = 1.0;
    double maxRetrySeconds = 300.0;
    long connectTimeoutSeconds = 10;
    long requestTimeoutSeconds = 30;
};

// The outcome of one POST.
struct UploadResult {
    long status = 0;    // HTTP status; 0 when no answer came
    std::string error;  // transport error text when status is 0
    bool Ok() const { return status >= 200 && status < 300; }
};

class AnalyticsUploader {
  public:
    AnalyticsUploader(AnalyticsQueue& queue, UploaderOptions options);
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    // Starts the thread; false (with a log line) when there is no address or not one the uploader may
    // use: the thread then only checkpoints and the events stay queued.
    bool Start();
    // Stops the thread, cutting a request in flight short; the batch stays queued.
    void Stop();
    // New events were queued (any thread).
    void Notify();

    int64_t UploadedCount() const { return uploaded.load(); }
    int FailureCount() const { return failures.load(); }

    // The wait after `failures` consecutive failures (>= 1), before jitter: first × 2^(failures-1),
    // capped; `unit` in [0,1) picks the jittered delay in [half, whole] of it.
    static double RetryDelay(int failures, double first, double cap, double unit);
    // https:// anywhere; http:// only to a loopback host (tests, a collector on the same machine).
    static bool IsAllowedUrl(const std::string& url, std::string& why);
    // One POST of a body of JSON lines (used by the thread; public for tools and tests).
    static UploadResult Post(const UploaderOptions& options, const std::string& body,
                             const std::function<bool()>& cancelled);

  private:
    void Run();

    AnalyticsQueue& queue;
    UploaderOptions options;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = true;
    bool uploading = false;
    std::atomic<bool> stopping{false};
    std::atomic<int64_t> uploaded{0};
    std::atomic<int> failures{0};
};

}  // namespace sdk
