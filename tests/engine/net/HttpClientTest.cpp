// The HTTP client against an HTTPS server on the loopback address, with certificates made for the test.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/StoredSettings.h"
#include "harness/TestTls.h"

using engine::net::HttpClient;
using engine::net::HttpRequest;
using engine::net::HttpResponse;
using Clock = std::chrono::steady_clock;

namespace {

// Runs real servers on their own threads while the test body acts as the main thread. Completions
// reach a test only when it drains the dispatcher, so each test either calls Run or has a drain
// loop of its own.
class HttpClientThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder; whatever an earlier process with the same id left there is removed first.
        folder = std::filesystem::temp_directory_path() / ("muster-http-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        tls = harness::MakeTestTls(folder, "trusted");
        // A second, unrelated set of certificates: its server is one that the authority in tls did
        // not sign.
        stranger = harness::MakeTestTls(folder, "stranger");
    }
    // The order matters. The client is shut down while the servers still exist, then stop makes
    // each listener return so that join can finish, and only after that are waiting callbacks
    // dropped and the settings and files cleared.
    void TearDown() override {
        HttpClient::Shutdown();
        for (auto& s : servers) s->stop();
        for (auto& t : threads) t.join();
        engine::MainThreadDispatcher::Get().Clear();
        engine::StoredSettings::ResetForTests();
        std::filesystem::remove_all(folder);
    }

    // An HTTPS server with `files`' certificate, routes set by `routes`; returns its port.
    template <class Routes>
    int Serve(const harness::TlsFiles& files, Routes routes) {
        auto server = std::make_unique<httplib::SSLServer>(files.certFile.c_str(), files.keyFile.c_str());
        // Routes are set before the listening thread starts, so no request can arrive ahead of its
        // handler.
        routes(*server);
        // Binding on the calling thread makes the port known before the listener runs. The system
        // picks a free port, so tests do not collide.
        const int port = server->bind_to_any_port("127.0.0.1");
        // The thread gets a plain pointer because the owner moves into servers. The server itself
        // stays at its place on the heap, and TearDown joins the thread before the server is
        // destroyed.
        httplib::SSLServer* raw = server.get();
        threads.emplace_back([raw] { raw->listen_after_bind(); });
        servers.push_back(std::move(server));
        return port;
    }

    // Runs the main thread's dispatcher until the request completed; nullopt after `limit` seconds.
    std::optional<HttpResponse> Run(HttpRequest request, double limit = 10.0) {
        std::optional<HttpResponse> result;
        // The callback runs inside Drain on this same thread, so result needs no lock.
        HttpClient::Send(std::move(request), [&](const HttpResponse& r) { result = r; });
        const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
        while (!result && Clock::now() < deadline) {
            engine::MainThreadDispatcher::Get().Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    static HttpRequest Get(int port, const std::string& path = "/hello") {
        HttpRequest request;
        request.url = "https://127.0.0.1:" + std::to_string(port) + path;
        // Shorter than Run's limit of 10 seconds, so the client's own time-out is reported before
        // Run gives up.
        request.timeoutSeconds = 5;
        return request;
    }

    std::filesystem::path folder;
    harness::TlsFiles tls, stranger;
    std::vector<std::unique_ptr<httplib::SSLServer>> servers;
    // TearDown has to join each of these, as destroying a std::thread that is still joinable ends
    // the process.
    std::vector<std::thread> threads;
};

TEST_F(HttpClientThreads, TrustsTheExtraAuthorityAndSendsHeadersAndBodyAsGiven) {
    std::mutex seen;  // the server's thread writes, the test reads
    std::string seenHeaders, seenBody;
    const int port = Serve(tls, [&](httplib::SSLServer& s) {
        s.Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(seen);
            seenHeaders = req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Token");
            seenBody = req.body;
            res.status = 201;
            res.set_content("{\"ok\":true}", "application/json");
        });
    });
    // The server's certificate comes from a test authority the system does not know, so the
    // setting must name that authority's file before the request is sent.
    engine::StoredSettings::SetString(engine::net::kCaFileSetting, tls.caFile.string());

    HttpRequest request = Get(port, "/echo");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json;charset=utf-8"}, {"X-Token", "abc"}};
    request.body = "{\"n\":1}";
    std::optional<HttpResponse> response = Run(request);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->done) << response->error;
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, "{\"ok\":true}");
    // Locked again because the strings were written on a server thread; the block in the handler
    // ended its own lock long before.
    std::lock_guard<std::mutex> guard(seen);
    EXPECT_EQ(seenHeaders, "application/json;charset=utf-8|abc");
    EXPECT_EQ(seenBody, "{\"n\":1}");
    // The request no longer counts as in flight once its callback has been delivered.
    EXPECT_EQ(HttpClient::InFlight(), 0u);
}

TEST_F(HttpClientThreads, RefusesAServerNoTrustedAuthoritySigned) {
    std::atomic<int> hits{0};
    const int port = Serve(stranger, [&](httplib::SSLServer& s) {
        s.Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("secret", "text/plain");
        });
    });
    // Trusting one authority does not trust another; without the setting only the system's count.
    for (bool withSetting : {true, false}) {
        if (withSetting)
            engine::StoredSettings::SetString(engine::net::kCaFileSetting, tls.caFile.string());
        else
            engine::StoredSettings::DeleteKey(engine::net::kCaFileSetting);
        std::optional<HttpResponse> response = Run(Get(port));
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->done);
        // Status 0 means that no HTTP answer was received, in contrast to a server that answers
        // with an error status.
        EXPECT_EQ(response->status, 0);
        EXPECT_TRUE(response->body.empty());
        EXPECT_NE(response->error.find("certificate"), std::string::npos) << response->error;
    }
    // The route was never reached, so the refusal came during the connection and not after the
    // request had been handed over.
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(HttpClientThreads, AnUnreadableCaFileIsReportedAndOnlyTheSystemIsTrusted) {
    const int port = Serve(tls, [](httplib::SSLServer& s) {
        s.Get("/hello",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    });
    // No file of this name is made in the folder. The server's own authority is thus not loaded,
    // and the request fails although the certificate would otherwise be accepted.
    engine::StoredSettings::SetString(engine::net::kCaFileSetting, (folder / "missing.pem").string());
    engine::LogCapture log;
    std::optional<HttpResponse> response = Run(Get(port));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->done);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "NET_CA_FILE"));
}

TEST_F(HttpClientThreads, ASlowServerTimesOutWithoutHoldingTheCaller) {
    std::atomic<bool> release{false};
    const int port = Serve(tls, [&](httplib::SSLServer& s) {
        s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back for up to 500 * 10 ms = 5 seconds, well past the client's
            // time-out of 1 second, but returns early once release is set.
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
    });
    engine::StoredSettings::SetString(engine::net::kCaFileSetting, tls.caFile.string());
    HttpRequest request = Get(port, "/slow");
    request.timeoutSeconds = 1;

    const auto sent = Clock::now();
    std::optional<HttpResponse> result;
    // Sent directly and not through Run, because the time Send itself takes is measured apart from
    // the wait for the result.
    HttpClient::Send(request, [&](const HttpResponse& r) { result = r; });
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - sent).count(), 0.05) << "Send must not wait";
    while (!result && Clock::now() - sent < std::chrono::seconds(4)) {
        engine::MainThreadDispatcher::Get().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double took = std::chrono::duration<double>(Clock::now() - sent).count();
    // Lets the handler finish now, so that stopping the server in TearDown does not have to wait
    // for the rest of its delay.
    release = true;
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->done);
    EXPECT_EQ(result->status, 0);
    // The bounds leave room for timer and scheduling delays around the 1 second limit, yet the
    // upper one is still below the 5 seconds the server may take.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 3.0);
}

TEST_F(HttpClientThreads, ABodyBeyondTheLimitFailsTheRequest) {
    const int port = Serve(tls, [](httplib::SSLServer& s) {
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // One byte over the limit is the smallest body that must fail. The client hands on no
            // part of it: the body is expected to be empty.
            res.set_content(std::string(HttpClient::kMaxBodyBytes + 1, 'x'), "text/plain");
        });
    });
    engine::StoredSettings::SetString(engine::net::kCaFileSetting, tls.caFile.string());
    std::optional<HttpResponse> response = Run(Get(port, "/big"));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->done);
    EXPECT_TRUE(response->body.empty());
}

TEST_F(HttpClientThreads, MalformedRequestsAreRefusedBeforeAnythingIsSent) {
    std::atomic<int> hits{0};
    const int port = Serve(tls, [&](httplib::SSLServer& s) {
        s.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("x", "text/plain");
        });
    });
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    struct Case {
        const char* what;
        HttpRequest request;
    };
    // The fields are method, address, headers, body and time-out in seconds. A line break in a
    // header value or address would start a header line of its own, and a colon in a name would
    // split "X:B" into name "X" and a value.
    std::vector<Case> cases = {
        {"file scheme", {"GET", "file:///etc/passwd", {}, "", 5}},
        {"header injection", {"GET", base + "/a", {{"X-A", "1\r\nX-Injected: 2"}}, "", 5}},
        {"colon in a header name", {"GET", base + "/a", {{"X:B", "1"}}, "", 5}},
        {"line break in the address", {"GET", base + "/a\r\nHost: evil", {}, "", 5}},
        {"unknown method", {"DELETE", base + "/a", {}, "", 5}},
        {"no time-out", {"GET", base + "/a", {}, "", 0}},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the logged refusal must come from this request and
        // not from an earlier one.
        engine::LogCapture log;
        std::optional<HttpResponse> response = Run(c.request);
        // A refused request still completes through its callback; a caller that waits for the
        // answer is not left hanging.
        ASSERT_TRUE(response) << c.what;
        EXPECT_FALSE(response->done) << c.what;
        EXPECT_FALSE(response->error.empty()) << c.what;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "refused")) << c.what;
    }
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(HttpClientThreads, ManyRequestsFromTheMainThreadAllCompleteThere) {
    // Atomic because the handlers run on server threads; the plain counters below are touched only
    // by callbacks drained on this thread.
    std::atomic<int> hits{0};
    const int port = Serve(tls, [&](httplib::SSLServer& s) {
        s.Get(R"(/n/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            res.set_content(req.matches[1].str(), "text/plain");
        });
    });
    engine::StoredSettings::SetString(engine::net::kCaFileSetting, tls.caFile.string());
    const std::thread::id mainThread = std::this_thread::get_id();
    constexpr int kCount = 20;
    int completed = 0;
    bool allOnMain = true, allMatched = true;
    for (int i = 0; i < kCount; ++i) {
        // The index is captured by value since the loop variable has moved on by the time the
        // callback runs. Each response can then be matched to its own request, whatever order they
        // finish in.
        HttpClient::Send(Get(port, "/n/" + std::to_string(i)), [&, i](const HttpResponse& r) {
            ++completed;
            // Once false, the flag stays false, so one callback on the wrong thread is enough to
            // fail the test.
            allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            allMatched = allMatched && r.done && r.body == std::to_string(i);
        });
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (completed < kCount && Clock::now() < deadline) {
        engine::MainThreadDispatcher::Get().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(completed, kCount);
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(allMatched);
    // Equal counts show that each request reached the server once, without repeats.
    EXPECT_EQ(hits.load(), kCount);
}

}  // namespace
