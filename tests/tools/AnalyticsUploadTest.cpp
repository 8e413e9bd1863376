// The analytics plug-in's uploader against an HTTPS server on loopback (certificate made here): events
// leave the queue only on a 2xx answer, an untrusted certificate or a refused address uploads nothing,
// retries back off, and appends from several threads while uploading lose nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "sdk/analytics/AnalyticsQueue.h"
#include "sdk/analytics/AnalyticsSdk.h"
#include "sdk/analytics/AnalyticsUploader.h"
#include "support/AnalyticsProcesses.h"

using namespace analytics_test;

namespace {

// An HTTPS batch endpoint whose answers the test scripts; it keeps every id it acknowledged.
class ScriptedCollector {
  public:
    // The handler runs on the server's own threads while the test reads the results, so the shared
    // lists and the counter are touched only under the mutex.
    explicit ScriptedCollector(const Certificate& cert) : server(cert.cert.c_str(), cert.key.c_str()) {
        server.Post("/v1/batch", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++requests;
            // Scripted answers are used up front to back, one per request; after the last one each
            // request gets 200.
            const int status = answers.empty() ? 200 : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            res.status = status;
            // A refused batch is counted as a request but its ids are not recorded, as the sender
            // has to send them again.
            if (status / 100 != 2) return;
            std::istringstream lines(req.body);
            for (std::string line; std::getline(lines, line);) {
                auto j = nlohmann::json::parse(line);
                acknowledged.push_back(j["id"]);
                events.push_back(j["event"]);
            }
        });
        // Bound here rather than in the thread, so the port is known and Url() is right as soon as
        // the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~ScriptedCollector() {
        // Makes listen_after_bind return; without it the join would wait forever.
        server.stop();
        thread.join();
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port) + "/v1/batch"; }
    // Replaces what is left of an earlier script instead of adding to it.
    void Answer(std::vector<int> statuses) {
        std::lock_guard lock(mutex);
        answers = std::move(statuses);
    }
    std::vector<std::string> Acknowledged() {
        std::lock_guard lock(mutex);
        return acknowledged;
    }
    int Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }

  private:
    httplib::SSLServer server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<int> answers;
    std::vector<std::string> acknowledged, events;
    int requests = 0;
};

// Polls every 10 ms and asks once more after the deadline, so a condition met during the last
// sleep still counts.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Each test gets a folder named after the process and the test, so tests running side by side do
// not share a queue file.
struct AnalyticsUploadFixture : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("muster-upload-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        cert = MakeCertificate(dir);
        ASSERT_TRUE(cert);
    }
    void TearDown() override {
        // Stopped before the folder goes, because the queue file lies in it.
        sdk::AnalyticsSdk::Stop();
        fs::remove_all(dir);
    }
    // Untrusted leaves the test certificate out of the configuration. Retries wait between 0.05
    // and 0.2 s, so several scripted failures fit into the tests' time limits.
    sdk::AnalyticsSdk::Config Config(const std::string& url, bool trusted) {
        sdk::AnalyticsSdk::Config c;
        c.queueFile = dir / "analytics.db";
        c.url = url;
        c.caFile = trusted ? cert->cert.string() : "";
        c.uploader.firstRetrySeconds = 0.05;
        c.uploader.maxRetrySeconds = 0.2;
        return c;
    }
    fs::path dir;
    std::optional<Certificate> cert;
};

using AnalyticsUpload = AnalyticsUploadFixture;
using AnalyticsUploadThreads = AnalyticsUploadFixture;

}  // namespace

// Three refusals and then a 200: the events have to survive the first three requests and leave
// with the fourth at the earliest.
TEST_F(AnalyticsUpload, EventsLeaveTheQueueOnlyAfterATwoHundredAnswer) {
    ScriptedCollector server(*cert);
    server.Answer({500, 503, 404, 200});
    engine::LogCapture log;
    ASSERT_TRUE(sdk::AnalyticsSdk::Start(Config(server.Url(), true)));
    const auto a = sdk::AnalyticsSdk::OnNewEvent("app_open", "{\"count\":1}");
    const auto b = sdk::AnalyticsSdk::FlushCurrentUserInfo("{\"_app_version\":\"1.0.4\"}");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(WaitUntil([] { return sdk::AnalyticsSdk::QueuedCount() == 0; }, 10)) << server.Requests();
    // Not exactly 4, since the first event may be sent before the second is queued, which takes a
    // further request.
    EXPECT_GE(server.Requests(), 4);
    // Equal lists mean each event was acknowledged once and in the order it was queued.
    EXPECT_EQ(server.Acknowledged(), (std::vector<std::string>{*a, *b}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "upload failed (HTTP 500)"));
}

TEST_F(AnalyticsUpload, AnUntrustedCertificateOrARefusedAddressUploadsNothing) {
    ScriptedCollector server(*cert);
    {
        engine::LogCapture log;
        ASSERT_TRUE(sdk::AnalyticsSdk::Start(Config(server.Url(), false)));  // no NET_CA_FILE: not trusted
        ASSERT_TRUE(sdk::AnalyticsSdk::OnNewEvent("app_open", "{}"));
        ASSERT_TRUE(WaitUntil([&] { return log.Contains(engine::LogLevel::Warning, "upload failed"); }, 10));
        // The TLS handshake fails before an HTTP request exists, so the handler never ran.
        EXPECT_EQ(server.Requests(), 0);
        EXPECT_EQ(sdk::AnalyticsSdk::QueuedCount(), 1);
    }
    for (const char* refused :
         {"http://collector.mustergames.com/v1/batch", "ftp://127.0.0.1/x", "not a url"}) {
        engine::LogCapture log;
        // The queue file is the same at each start, so the events of the earlier rounds are still
        // in it.
        ASSERT_TRUE(sdk::AnalyticsSdk::Start(Config(refused, true)));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is refused")) << refused;
        EXPECT_TRUE(sdk::AnalyticsSdk::OnNewEvent("kept", "{}"))
            << "events still queue while the address is wrong";
    }
    // Trusted at last: everything kept meanwhile goes.
    ASSERT_TRUE(sdk::AnalyticsSdk::Start(Config(server.Url(), true)));
    ASSERT_TRUE(WaitUntil([] { return sdk::AnalyticsSdk::QueuedCount() == 0; }, 10));
    // One event from the untrusted round and one for each of the three refused addresses.
    EXPECT_EQ(server.Acknowledged().size(), 4u);

    std::string why;
    for (const char* ok : {"https://collector.mustergames.com/v1/batch", "http://127.0.0.1:9/v1/batch",
                           "http://localhost:9/v1/batch", "http://[::1]:9/v1/batch"})
        EXPECT_TRUE(sdk::AnalyticsUploader::IsAllowedUrl(ok, why)) << ok;
}

// The cases fix the rule: first wait times 2^(failures - 1), capped, then scaled by 0.5 + unit /
// 2. Nine failures give 256 s; ten would give 512 and are capped to 300, or 150 with unit 0. A
// thousand failures still give the cap, times 0.75 for unit 0.5, so 225. No failure means no wait.
TEST(AnalyticsRetry, WaitsDoubleFromTheFirstUpToTheCapWithJitterInTheUpperHalf) {
    struct Case {
        int failures;
        double unit, seconds;
    };
    for (const Case c : std::vector<Case>{{1, 1.0, 1.0},
                                          {1, 0.0, 0.5},
                                          {2, 1.0, 2.0},
                                          {5, 1.0, 16.0},
                                          {9, 1.0, 256.0},
                                          {10, 1.0, 300.0},
                                          {10, 0.0, 150.0},
                                          {1000, 0.5, 225.0},
                                          {0, 1.0, 0.0}})
        EXPECT_DOUBLE_EQ(sdk::AnalyticsUploader::RetryDelay(c.failures, 1.0, 300.0, c.unit), c.seconds)
            << c.failures << " failures, unit " << c.unit;
}

TEST_F(AnalyticsUploadThreads, AppendsFromSeveralThreadsWhileUploadingLoseNothing) {
    ScriptedCollector server(*cert);
    // Failures are mixed with successes, so batches are sent again while the threads are still
    // appending.
    server.Answer({500, 200, 502, 200, 200, 503});
    engine::LogCapture log;
    ASSERT_TRUE(sdk::AnalyticsSdk::Start(Config(server.Url(), true)));
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::vector<std::thread> threads;
    std::mutex idsMutex;
    std::vector<std::string> ids;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto id = (i % 7 == 0)
                              ? sdk::AnalyticsSdk::FlushCurrentUserInfo("{\"t\":" + std::to_string(t) + "}")
                              : sdk::AnalyticsSdk::OnNewEvent("e" + std::to_string(t), "{}");
                // A refused append leaves the list short, which the size check after the join
                // reports.
                if (!id) continue;
                std::lock_guard lock(idsMutex);
                ids.push_back(*id);
            }
        });
    for (auto& t : threads) t.join();
    // 4 threads with 300 appends each, so 1200 ids.
    ASSERT_EQ(ids.size(), static_cast<size_t>(kThreads * kEach));
    ASSERT_TRUE(WaitUntil([] { return sdk::AnalyticsSdk::QueuedCount() == 0; }, 30));
    std::vector<std::string> got = server.Acknowledged();
    // Threads note their ids in another order than the queue gave them out, so both lists are
    // sorted before comparing.
    std::sort(got.begin(), got.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id was given twice";
    // Comparing whole lists, not sets, also catches an id that was acknowledged twice.
    EXPECT_EQ(got, ids);
    // 502 is the third scripted answer, so this also shows that at least three requests were made.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "upload failed (HTTP 502)"));
}
