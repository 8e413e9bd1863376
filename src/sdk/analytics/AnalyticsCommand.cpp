/*
 * Checks the arguments, opens the queue file read-only and prints either a summary or the latest
 * events. Arguments are judged before the disk is touched, so a wrong call gives the same answer
 * with or without a queue. Results go to `out` and complaints to `err`, which keeps the output of
 * `tail` fit for piping.
 */
#include "sdk/analytics/AnalyticsCommand.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "sdk/analytics/AnalyticsQueue.h"
#include "sdk/analytics/AnalyticsSdk.h"

namespace sdk {
namespace {

// Rounds down to the whole second, before 1970 too: 86400.9 gives "1970-01-02 00:00:00 UTC".
std::string UtcText(double seconds) {
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

constexpr const char* kUsage = "usage: muster [--data-dir DIR] analytics status | tail [N]\n";

}  // namespace

int RunAnalyticsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                        std::ostream& out, std::ostream& err, double now) {
    const bool status = args.size() == 1 && args[0] == "status";
    const bool tail = !args.empty() && args[0] == "tail" && args.size() <= 2;
    long long n = 10;
    if (tail && args.size() == 2) {
        const std::string& v = args[1];
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // from_chars stops at the first character that is no digit, so the end pointer is compared
        // as well: "5x" parses as 5 but is refused.
        if (ec != std::errc() || ptr != v.data() + v.size() || n < 1 || n > 1000000) {
            err << "muster analytics tail: N is a whole number from 1 to 1000000, got '" << v << "'\n";
            return 2;
        }
    }
    if (!status && !tail) {
        err << kUsage;
        return 2;
    }
    const std::filesystem::path file = AnalyticsSdk::QueueFileIn(dataDir);
    std::error_code ec;
    // With an error code the check does not throw; a folder that cannot be read is reported like a
    // missing queue.
    if (!std::filesystem::exists(file, ec)) {
        err << "muster analytics: no analytics queue in " << dataDir.string() << "\n";
        return 1;
    }
    AnalyticsQueue queue;
    {
        // The queue's own log lines would repeat what the error below says.
        engine::LogCapture quiet;
        if (!queue.Open(file, AnalyticsQueue::kDefaultCapacity, true)) {
            err << "muster analytics: " << file.string() << " is not an analytics queue\n";
            return 1;
        }
    }
    if (status) {
        out << "queue: " << queue.Count() << " events\n";
        // An event stamped later than `now`, after a clock change, shows an age of 0 instead of a
        // negative one.
        if (std::optional<double> oldest = queue.OldestTime())
            out << "oldest: " << static_cast<long long>(std::max(0.0, std::floor(now - *oldest)))
                << " s ago (" << UtcText(*oldest) << ")\n";
        else
            out << "oldest: -\n";
        if (auto last = queue.LastUpload())
            out << "last upload: " << UtcText(last->first) << ", " << last->second << "\n";
        else
            out << "last upload: none yet\n";
        out << "dropped: " << queue.DroppedCount() << "\n";
        out << "install id: " << queue.InstallId() << "\n";
        return 0;
    }
    for (const QueuedEvent& e : queue.Tail(n)) {
        nlohmann::ordered_json j;
        j["state"] = e.sent ? "sent" : "queued";
        j["id"] = e.id;
        j["time"] = e.time;
        j["event"] = e.event;
        // Parsed without exceptions. Parameters that are not valid JSON are printed as a plain
        // string, so one bad row does not end the listing.
        nlohmann::ordered_json params = nlohmann::ordered_json::parse(e.params, nullptr, false);
        j["params"] = params.is_discarded() ? nlohmann::ordered_json(e.params) : params;
        // Compact output keeps an event on one line; bytes that are not UTF-8 are replaced, where
        // the default would throw.
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    return 0;
}

}  // namespace sdk
