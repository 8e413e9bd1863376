// The JSON POST with attempts, the reply envelope, and the unescaping both replies go through.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "../support/GameReset.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/StoredSettings.h"
#include "game/services/CurrentBundleVersion.h"
#include "game/services/NetworkController.h"
#include "game/services/RegexUnescape.h"
#include "harness/TestTls.h"

namespace {

using Clock = std::chrono::steady_clock;

// A real TLS server answers on its own thread while the test thread plays the game's main thread.
// The handler records what arrived and replies with what Answer() set, so a test calls Answer()
// first, then PostAndWait(), then takes the mutex and reads the recorded fields.
class NetworkControllerThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        game_test::ResetGameSingletons();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's certificates.
        folder = std::filesystem::temp_directory_path() / ("muster-post-" + std::to_string(::getpid()));
        tls = harness::MakeTestTls(folder, "post");
        // The server's certificate is made for this run, so the client has to be told which CA
        // file vouches for it before the first request.
        engine::StoredSettings::SetString(engine::net::kCaFileSetting, tls.caFile.string());
        server = std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str());
        server->Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(mutex);
            ++posts;
            // Emptied on each post, so after a second attempt headerOrder and body describe the
            // last request alone, while posts counts them all.
            headerOrder.clear();
            // Keeps the content type and the X- headers and drops the ones the HTTP library adds,
            // such as Host. The pieces come in the order in which httplib iterates its header map,
            // not necessarily the order sent, so the tests search for each "name=value;" piece
            // instead of comparing the whole string.
            for (const auto& [name, value] : req.headers)
                if (name == "Content-Type" || name.rfind("X-", 0) == 0)
                    headerOrder += name + "=" + value + ";";
            body = req.body;
            res.status = status;
            res.set_content(reply, "application/json");
        });
        // Binding here, before the thread starts, means the port is known by the time Url() is
        // called. listen_after_bind() blocks until stop(), hence the separate thread.
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
    }
    void TearDown() override {
        // The order matters: the client is shut down while the server still exists, stop() makes
        // listen_after_bind() return, and only then can join() finish. A std::thread still
        // joinable when it is destroyed would end the whole process.
        engine::net::HttpClient::Shutdown();
        server->stop();
        thread.join();
        game_test::ResetGameSingletons();
        engine::StoredSettings::ResetForTests();
        std::filesystem::remove_all(folder);
    }

    struct Result {
        // Counted rather than flagged, so that a callback which runs twice shows up as 2.
        int calls = 0;
        bool ok = false;
        std::string text;
    };
    // Posts and runs the main thread until the callback ran (and a moment more, to catch a second call).
    Result PostAndWait(const std::string& url, const HeaderList& headers = {}) {
        Result result;
        // The body holds a character outside ASCII, so comparing it on the server side also proves
        // that its UTF-8 bytes travel unchanged.
        NetworkController::PostRequest(url, "{\"n\":\"中\"}", headers, [&](bool ok, const std::string& text) {
            ++result.calls;
            result.ok = ok;
            result.text = text;
        });
        // Bounds the wait: if the callback never comes, calls stays 0 and the test fails on its
        // count instead of hanging.
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (result.calls == 0 && Clock::now() < deadline) Pump();
        // Fifty rounds of at least 2 ms each give a stray second callback about 100 ms to arrive.
        for (int i = 0; i < 50; ++i) Pump();
        return result;
    }
    static void Pump() {
        // The callback reaches the test through this queue, so nothing is delivered while the test
        // thread does not drain it.
        engine::MainThreadDispatcher::Get().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port) + "/api"; }
    void Answer(int code, std::string text) {
        // The handler reads status and reply on the server thread, so they change together under
        // the lock and no request sees a new status with an old reply.
        std::lock_guard<std::mutex> guard(mutex);
        status = code;
        reply = std::move(text);
    }

    std::filesystem::path folder;
    harness::TlsFiles tls;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // Guards the counters and strings below, which the server thread and the test thread share.
    std::mutex mutex;
    int posts = 0;
    int status = 200;
    std::string reply;
    std::string headerOrder, body;
};

TEST_F(NetworkControllerThreads, AnEnvelopeWithCode200SucceedsWithTheUnescapedReply) {
    // The body is unescaped once before it is read: the server's \u escapes arrive as the characters.
    Answer(200, R"({"code":200,"data":"\u4e2d","message":"ok"})");
    Result r = PostAndWait(Url(), {{"X-Game", "muster"}, {"X-Build", "104"}});
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, "{\"code\":200,\"data\":\"中\",\"message\":\"ok\"}");
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(body, "{\"n\":\"中\"}");
    // The closing ";" comes from the handler's own joining, so the match covers the header's full
    // value and not just its beginning.
    EXPECT_NE(headerOrder.find("Content-Type=application/json;charset=utf-8;"), std::string::npos)
        << headerOrder;
    EXPECT_NE(headerOrder.find("X-Build=104;"), std::string::npos) << headerOrder;
    EXPECT_NE(headerOrder.find("X-Game=muster;"), std::string::npos) << headerOrder;
}

TEST_F(NetworkControllerThreads, AStatus200WithAFailingEnvelopeReportsFalseWithTheBody) {
    Answer(200, R"({"code":500,"message":"busy"})");
    engine::LogCapture log;
    Result r = PostAndWait(Url());
    EXPECT_EQ(r.calls, 1);
    // Success is decided by the code inside the envelope: HTTP 200 with code 500 is a failure, yet
    // the caller still gets the body to read.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, R"({"code":500,"message":"busy"})");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "post error,url:" + Url() + R"(,res:{"code":500,"message":"busy"})"));
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(posts, 1) << "a delivered reply is not retried";
}

TEST_F(NetworkControllerThreads, AFailingStatusIsTriedTwiceThenReportedOnce) {
    Answer(503, "{}");
    engine::LogCapture log;
    Result r = PostAndWait(Url());
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.ok);
    // The "{}" sent along with the 503 is not passed on; a failing status gives the caller an
    // empty text.
    EXPECT_EQ(r.text, "");
    // One line for each of the two attempts and a closing "post error" line: 2 + 1 = 3.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 3);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "post request error,result:503"));
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(posts, 2);
}

TEST_F(NetworkControllerThreads, AnUnreachableServerMakesTwoAttemptsAndCallsBackWithNothing) {
    const std::string closed = "https://127.0.0.1:9/api";  // nothing listens on the discard port
    engine::LogCapture log;
    Result r = PostAndWait(closed);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "");
    std::vector<std::string> errors;
    for (const auto& rec : log.Records())
        if (rec.level == engine::LogLevel::Error) errors.push_back(rec.text);
    // Result 0 stands where an HTTP status would be, because no reply came. Comparing the whole
    // list also fixes the order: both attempts first, then the summary with nothing after "res:".
    EXPECT_EQ(errors, (std::vector<std::string>{"post request error,result:0", "post request error,result:0",
                                                "post error,url:" + closed + ",res:"}));
}

TEST(NetworkControllerEnvelope, ReadsWhatItCanAndWarnsAboutTheRest) {
    struct Row {
        const char* text;
        int code;
        std::optional<std::string> data;
        // Whether reading the text logs a mapper warning. Empty text and missing or null fields do
        // not; text that cannot be mapped does.
        bool warns;
    };
    // Mapping is all or nothing: the last row has a valid code 200, but its data is an object, so
    // the code comes back as 0 too. A quoted "200" is not converted, and 99999999999 is refused
    // because it exceeds 2147483647, the largest 32-bit int.
    const Row rows[] = {
        {R"({"code":200,"data":"d","message":"m"})", 200, "d", false},
        {R"({"code":404})", 404, std::nullopt, false},
        {R"({"data":null})", 0, std::nullopt, false},
        {"", 0, std::nullopt, false},
        {"not json", 0, std::nullopt, true},
        {"[1,2]", 0, std::nullopt, true},
        {R"({"code":"200"})", 0, std::nullopt, true},
        {R"({"code":99999999999})", 0, std::nullopt, true},
        {R"({"code":200,"data":{"a":1}})", 0, std::nullopt, true},
    };
    for (const Row& row : rows) {
        // A new capture for each row, so a warning from one row cannot satisfy the next.
        engine::LogCapture log;
        const RequestCallbackData envelope = NetworkController::CheckRequestData(row.text);
        EXPECT_EQ(envelope.code, row.code) << row.text;
        EXPECT_EQ(envelope.data, row.data) << row.text;
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "JsonMapper error: "), row.warns) << row.text;
    }
}

TEST(RegexUnescapeRules, UndoEveryKindOfEscape) {
    // The left side is raw, so its backslashes reach the function. \101 is octal, 1*64 + 0*8 + 1 =
    // 65, the letter A; \cA is control character 1 and \e is 0x1B. The zero byte is appended as a
    // char because a string built from a plain literal would stop at it.
    const std::pair<std::string, std::string> rows[] = {
        {R"(plain)", "plain"},
        {R"(a\nb\tc\rd)", "a\nb\tc\rd"},
        {R"(\"quoted\")", "\"quoted\""},
        {R"(back\\slash)", "back\\slash"},
        {R"(\u4e2d\u6587)", "中文"},
        {R"(\x41\x7a)", "Az"},
        {R"(\101\0)", std::string("A") + '\0'},
        {R"(\cA\e)", "\x01\x1B"},
        {R"(\/\.\{)", "/.{"},
    };
    for (const auto& [escaped, plain] : rows) EXPECT_EQ(RegexUnescape(escaped), plain) << escaped;
    for (const char* bad : {"ends with \\", "\\u12", "\\xZ1", "\\c"})
        EXPECT_THROW(RegexUnescape(bad), std::invalid_argument) << bad;
}

TEST(CurrentBundleVersionCode, JoinsTheDottedPieces) {
    EXPECT_EQ(CurrentBundleVersion::GetBundleVersionCode(), 104);
    // The pieces are joined as text, "2" + "10" + "3", and then read as one number. Nothing is
    // padded or weighted by position.
    EXPECT_EQ(CurrentBundleVersion::VersionCodeOf("2.10.3"), 2103);
    engine::LogCapture log;
    EXPECT_EQ(CurrentBundleVersion::VersionCodeOf("1.0.beta"), 0);
    EXPECT_EQ(CurrentBundleVersion::VersionCodeOf("99.999.999.999"), 0);  // beyond 32 bits
    // One error for the piece that is no number and one for the joined 99999999999, which is too
    // large; both give 0 rather than an exception.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
}

}  // namespace
