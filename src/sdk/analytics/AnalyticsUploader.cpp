/*
 * Sends queued events to a collector with libcurl from one background thread that also checkpoints
 * the queue. Start decides whether the address may be used and launches Run; Notify and Stop set
 * flags under the mutex and wake it. Each round of Run checkpoints if due, peeks a batch, posts it
 * as one JSON line per event, and acknowledges it on a 2xx answer or sets a later retry time. Post
 * does the blocking request and polls a cancel callback, which is how Stop can interrupt it.
 */
#include "sdk/analytics/AnalyticsUploader.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace sdk {
namespace {

// Returning the full size tells curl that the data was consumed; a smaller number would abort the
// transfer. Without a write callback curl prints the answer to standard output.
size_t DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

struct Progress {
    const std::function<bool()>* cancelled = nullptr;
};

// curl calls this repeatedly during a transfer, and a non-zero return aborts it. A null or empty
// `cancelled` means the request can't be cancelled.
int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* p = static_cast<Progress*>(data);
    return (p->cancelled != nullptr && *p->cancelled && (*p->cancelled)()) ? 1 : 0;
}

// Adds the extra CA bundle to the trust store curl already filled with the system's CAs.
CURLcode AddExtraCa(CURL*, void* sslCtx, void* file) {
    // The store still belongs to the SSL context, so it is not freed here.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    if (X509_STORE_load_locations(store, static_cast<const char*>(file), nullptr) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

bool IsLoopbackHost(const std::string& host) {
    // The IPv6 address is listed twice because a URL's host part carries brackets.
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

}  // namespace

AnalyticsUploader::AnalyticsUploader(AnalyticsQueue& q, UploaderOptions o) : queue(q), options(std::move(o)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

AnalyticsUploader::~AnalyticsUploader() {
    Stop();
}

// With first = 1 and cap = 300, the 4th failure gives whole = 8, and unit = 0.25 makes that 8 ×
// 0.625 = 5 seconds. The 10th would be 512, is capped to 300, and so lands between 150 and 300.
// Limiting the exponent to 30 keeps the power finite for very long failure runs.
double AnalyticsUploader::RetryDelay(int failureCount, double first, double cap, double unit) {
    if (failureCount < 1) return 0.0;
    const double whole = std::min(cap, first * std::pow(2.0, std::min(failureCount - 1, 30)));
    return whole * (0.5 + 0.5 * std::clamp(unit, 0.0, 1.0));
}

// Both strings start as null and curl_free accepts null, so each path after the handle is made
// shares one cleanup. `why` is written only on refusal.
bool AnalyticsUploader::IsAllowedUrl(const std::string& url, std::string& why) {
    CURLU* handle = curl_url();
    if (handle == nullptr) {
        why = "out of memory";
        return false;
    }
    bool ok = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        why = "not a URL";
    } else if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
               curl_url_get(handle, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        why = "no scheme or host";
    } else if (std::string(scheme) == "https") {
        ok = true;
    } else if (std::string(scheme) == "http" && IsLoopbackHost(host)) {
        ok = true;
    } else {
        why = "only https:// (or http:// to this machine) may carry the player's events";
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(handle);
    return ok;
}

UploadResult AnalyticsUploader::Post(const UploaderOptions& o, const std::string& body,
                                     const std::function<bool()>& cancelled) {
    UploadResult result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.error = "curl_easy_init failed";
        return result;
    }
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
    Progress progress{&cancelled};
    curl_easy_setopt(curl, CURLOPT_URL, o.url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so `body` must live until the transfer ends. The explicit size
    // below lets it hold any bytes, even zeros.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Keeps curl from using signals for its timeouts, which would be process-wide and don't suit a
    // worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, o.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, o.requestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // IsAllowedUrl has checked only the configured address, so a redirect is not followed. A 3xx
    // comes back as the status and counts as a failure.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Certificates are always verified; an operator's private CA is added, never a bypass.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddExtraCa);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, o.caFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
    // The progress callback, and with it cancellation, works only while NOPROGRESS is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(curl);
    // CURLE_OK means only that an answer arrived: a 500 ends up here with status 500 and no error
    // text, and Ok() then rejects it.
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    } else {
        result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

bool AnalyticsUploader::Start() {
    std::string why;
    uploading = !options.url.empty() && IsAllowedUrl(options.url, why);
    if (options.url.empty())
        engine::Log::Warning("[analytics] no collector address: events stay queued");
    else if (!uploading)
        engine::Log::Error("[analytics] ANALYTICS_URL \"" + options.url + "\" is refused (" + why +
                           "); events stay queued");
    // The thread runs either way: its checkpoints keep the queue safe from a power cut.
    if (!thread.joinable()) {
        stopping = false;
        thread = std::thread([this] { Run(); });
    }
    return uploading;
}

void AnalyticsUploader::Stop() {
    {
        std::lock_guard lock(mutex);
        // `stopping` is atomic, yet it is set under the mutex so that the change can't fall
        // between Run's check of its wait condition and its going to sleep, where the wake-up
        // would be lost.
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

void AnalyticsUploader::Notify() {
    {
        std::lock_guard lock(mutex);
        pending = true;
    }
    wake.notify_all();
}

void AnalyticsUploader::Run() {
    using Clock = std::chrono::steady_clock;
    std::mt19937_64 random = engine::Random::Stream("analytics.retry");
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Clock::time_point nextAttempt = Clock::now();
    Clock::time_point nextCheckpoint = Clock::now() + std::chrono::seconds(1);
    // Starts true so that one checkpoint runs after the first second even if nothing new is
    // queued.
    bool dirty = true;
    const std::function<bool()> cancelled = [this] { return stopping.load(); };

    while (!stopping) {
        const Clock::time_point now = Clock::now();
        if (dirty && now >= nextCheckpoint) {
            queue.Checkpoint();
            dirty = false;
            nextCheckpoint = now + std::chrono::seconds(1);
        }
        std::vector<QueuedEvent> batch;
        if (uploading && now >= nextAttempt) batch = queue.Peek(options.maxEvents, options.maxBytes);
        if (batch.empty()) {
            std::unique_lock lock(mutex);
            // Sleeps at most a second, or less if a checkpoint or retry is due sooner. At 10.0
            // with a checkpoint due at 10.4 and a retry at 15.0, the wait ends at 10.4.
            Clock::time_point until = now + std::chrono::seconds(1);
            if (dirty) until = std::min(until, nextCheckpoint);
            if (now < nextAttempt) until = std::min(until, nextAttempt);
            wake.wait_until(lock, until, [this] { return stopping.load() || pending; });
            if (pending) dirty = true;
            // Must be cleared, or the next wait would return at once and the loop would spin. A
            // notification during a back-off marks the queue dirty but doesn't bring the next
            // attempt forward.
            pending = false;
            continue;
        }
        std::string body;
        const std::string installId = queue.InstallId();
        for (const QueuedEvent& e : batch) body += AnalyticsQueue::JsonLine(e, installId) + "\n";
        const UploadResult result = Post(options, body, cancelled);
        // Once a stop is requested the result is ignored, so the batch is not acknowledged and no
        // failure is recorded.
        if (stopping) break;
        const double wall = engine::WallClock::NowUtcSeconds();
        if (result.Ok()) {
            if (queue.Acknowledge(batch, wall)) uploaded += static_cast<int64_t>(batch.size());
            dirty = true;
            if (failures > 0) engine::Log::Info("[analytics] the collector answers again; uploading");
            failures = 0;
            queue.SetLastUpload(wall, "HTTP " + std::to_string(result.status) + ", " +
                                          std::to_string(batch.size()) + " events sent");
            // No pause after a success, so a backlog drains batch after batch.
            nextAttempt = Clock::now();
        } else {
            const int n = ++failures;
            const double delay =
                RetryDelay(n, options.firstRetrySeconds, options.maxRetrySeconds, unit(random));
            const std::string what =
                result.status != 0 ? "HTTP " + std::to_string(result.status) : result.error;
            queue.SetLastUpload(wall, "failed: " + what);
            // One line when the trouble starts, then one per minute-scale wait: a long offline spell
            // must not flood the log.
            if (n == 1 || delay >= options.maxRetrySeconds * 0.5)
                engine::Log::Warning("[analytics] upload failed (" + what + "); retrying in " +
                                     std::to_string(static_cast<int>(std::ceil(delay))) + " s");
            nextAttempt = Clock::now() +
                          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
        }
    }
    // What was queued until now reaches the disk before the thread goes.
    queue.Checkpoint();
}

}  // namespace sdk
