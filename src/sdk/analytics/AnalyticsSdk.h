// AnalyticsSdk: the desktop analytics plug-in the game's analytics platform forwards to. Every event and
// user property is appended to the durable queue in the call (any thread) and uploaded by the
// plug-in's own thread. Started once by the game; without Start every call is refused (nullopt).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sdk/analytics/AnalyticsQueue.h"
#include "sdk/analytics/AnalyticsUploader.h"

namespace sdk {

class AnalyticsSdk {
  public:
    struct Config {
        std::filesystem::path queueFile;
        std::string url;     // "" keeps events queued without uploading
        std::string caFile;  // extra CA bundle for the collector's certificate
        int64_t capacity = AnalyticsQueue::kDefaultCapacity;
        UploaderOptions uploader;  // url and caFile are taken from above
    };

    // The queue file inside a data folder (beside the stored settings, not in them).
    static std::filesystem::path QueueFileIn(const std::filesystem::path& dataFolder);

    // Opens the queue and starts the uploader; a second Start restarts with the new configuration.
    // False when the queue cannot be opened (events are then refused with a log line).
    static bool Start(const Config& config);
    // Stops the uploader and closes the queue; queued events stay in the file.
    static void Stop();
    static bool IsStarted();

    // Queue an event (params: a JSON object as text) or a user property (a JSON object); the event's id.
    static std::optional<std::string> OnNewEvent(const std::string& eventId, const std::string& jsonParams);
    static std::optional<std::string> FlushCurrentUserInfo(const std::string& json);
    // As above, the id written into `id` (its room reused, so a caller keeping it allocates nothing);
    // false when nothing was queued.
    static bool OnNewEvent(const std::string& eventId, const std::string& jsonParams, std::string& id);
    static bool FlushCurrentUserInfo(const std::string& json, std::string& id);

    // Events acknowledged by the collector during this start (tests, diagnostics).
    static int64_t UploadedCount();
    static int64_t QueuedCount();
};

}  // namespace sdk
