// The remote configuration of a real start-up against muster-config-server on the loopback address,
// certificates made for the test: every way a reply can fail, and a reply that takes effect.
#include <chrono>
#include <fstream>
#include <thread>

#include "../support/RealGameFixture.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/StoredSettings.h"
#include "game/framework/Util.h"
#include "game/services/OnLineConfig.h"
#include "game/services/SDKID.h"
#include "harness/ServerProcess.h"
#include "harness/TestTls.h"

namespace {

using Clock = std::chrono::steady_clock;
using Three = std::array<int32_t, 3>;

constexpr const char* kProject = "MusterTestProject0123456789abcde";

// The server is a separate process and the game runs inside the test. A test calls StartServer(),
// which also stores the address and CA file the game will read, then opens a LogCapture, then
// calls StartAndFetch(), and at the end checks the game's static values, its error lines and the
// server's own request log.
class OnLineConfigServer : public RealGameFixture {
  protected:
    void SetUp() override {
        // The base goes first because dataDir, used below for the certificates, comes from it.
        RealGameFixture::SetUp();
        SDKID::ProjectId = kProject;
        SDKID::AfDevKey = "testDevKey";
        tls = harness::MakeTestTls(dataDir / "tls", "game");
        // A second certificate set whose CA the game is never given; a server that presents it
        // must be refused.
        stranger = harness::MakeTestTls(dataDir / "tls", "stranger");
    }
    void TearDown() override {
        // The server works from files under the base fixture's dataDir, so it is stopped before
        // the base is torn down. The ids are static and would otherwise carry over into the next
        // test.
        server.Stop();
        SDKID::ProjectId.clear();
        SDKID::AfDevKey.clear();
        RealGameFixture::TearDown();
    }

    // Starts the server with these pairs and options; the game is pointed at it and trusts `tls`.
    void StartServer(const std::string& pairs, std::vector<std::string> options = {},
                     const harness::TlsFiles* certificate = nullptr) {
        // No certificate given means the one the game trusts.
        const harness::TlsFiles& used = certificate != nullptr ? *certificate : tls;
        configFile = dataDir / "config.json";
        std::ofstream(configFile) << pairs;
        // Port 0 lets the system choose a free port, so parallel runs do not collide; the real
        // number is known only after Start(), through server.port().
        std::vector<std::string> argv = {
            MUSTER_CONFIG_SERVER_PATH, "--listen", "127.0.0.1:0",         "--cert",
            used.certFile.string(),    "--key",    used.keyFile.string(), "--config",
            configFile.string()};
        // Extra options go after the fixed ones, for example "--delay" "60".
        argv.insert(argv.end(), options.begin(), options.end());
        // A fatal assertion leaves only this helper, so when the start fails the game is not
        // pointed at any port.
        ASSERT_TRUE(server.Start(argv, dataDir)) << server.Stderr();
        PointGameAt(server.port());
    }
    void PointGameAt(int port) {
        // The game fills {0} itself with the project id and the version code, which makes
        // ".../v1/<project>/104/prefix".
        engine::StoredSettings::SetString("CONFIG_URL", "https://127.0.0.1:" + std::to_string(port) +
                                                            "/api/tevan/game/config/v1/{0}/prefix");
        // This is the CA of `tls` whatever certificate the server presents, and that mismatch is
        // what the untrusted-certificate test relies on.
        engine::StoredSettings::SetString(engine::net::kCaFileSetting, tls.caFile.string());
    }
    std::string ReplyFile(const std::string& body) {
        const std::filesystem::path file = dataDir / "reply.txt";
        // Binary mode keeps the reply byte for byte, without newline translation on platforms that
        // do it.
        std::ofstream(file, std::ios::binary) << body;
        return file.string();
    }

    OnLineConfig* Config() {
        std::vector<OnLineConfig*> found = engine::SceneManager::FindObjectsOfType<OnLineConfig>();
        // Null as long as no scene holds the component, which StartAndFetch() treats as "not
        // finished yet".
        return found.empty() ? nullptr : found.front();
    }

    // Starts the game to its board, then runs frames until the fetch has ended; false after `limit`
    // seconds. Keeps the longest frame it saw.
    bool StartAndFetch(double limit = 25.0) {
        if (!StartToBoard()) return false;
        // The default of 25 seconds is longer than the game's own request timeout of about 15, so
        // a fetch that times out still ends within it.
        const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
        while (Clock::now() < deadline) {
            // The clock runs around the frame alone. The 2 ms sleep below is left out, so
            // longestFrame measures what the game itself held up.
            const auto before = Clock::now();
            harness->Frames(1);
            ++framesWhileFetching;
            longestFrame =
                std::max(longestFrame, std::chrono::duration<double>(Clock::now() - before).count());
            OnLineConfig* config = Config();
            // No running task means the fetch coroutine has ended, by success, failure or an
            // error; fetchResult tells which.
            if (config != nullptr && config->RunningTaskCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    static std::vector<std::string> Errors(const engine::LogCapture& log) {
        std::vector<std::string> errors;
        for (const auto& r : log.Records())
            if (r.level == engine::LogLevel::Error) errors.push_back(r.text);
        return errors;
    }

    // The served "3,25,1" differs from these defaults only in its first number, so savedThreshold
    // staying at 1 is what shows that such a pair was not applied.
    static void ExpectDefaults() {
        EXPECT_EQ(OnLineConfig::nature, (Three{60, 60, 60}));
        EXPECT_EQ(OnLineConfig::buyer, (Three{60, 60, 60}));
        EXPECT_EQ(Util::savedThreshold, 1);
        EXPECT_EQ(OnLineConfig::startInsertTime, 25.0f);
        EXPECT_EQ(OnLineConfig::isShowInsert, 1);
    }

    harness::TlsFiles tls, stranger;
    harness::ServerProcess server;
    std::filesystem::path configFile;
    // Filled by StartAndFetch(); the timeout test reads it together with the frame count to prove
    // that the game kept running.
    double longestFrame = 0.0;
    int framesWhileFetching = 0;
};

TEST_F(OnLineConfigServer, ServedValuesTakeEffectAndTheRatingPromptWaitsForTheThirdWin) {
    // Four cases in one reply: two known keys for version 104, a key of version 103 that must be
    // skipped, and an unknown key that must not cause an error.
    StartServer(R"({"104_config":"3,25,1","104_ad_interval_forBuyer":"90,45,30","103_config":"7,7,7",
                    "104_unknown":"x"})");
    engine::LogCapture log;
    ASSERT_TRUE(StartAndFetch());

    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "使用服务器配置"));
    EXPECT_TRUE(log.Contains("vok onlineconfig :104_ad_interval_forBuyer;value:90,45,30"));
    EXPECT_TRUE(Errors(log).empty()) << ::testing::PrintToString(Errors(log));
    EXPECT_EQ(Config()->fetchResult, std::optional<bool>(true));
    EXPECT_EQ(Config()->url, "https://127.0.0.1:" + std::to_string(server.port()) +
                                 "/api/tevan/game/config/v1/" + SDKID::ProjectId + "/104/prefix");
    // The server's log line ends with the status, so this counts requests for exactly this path
    // that were answered with 200.
    EXPECT_EQ(server.CountLogLines("GET /api/tevan/game/config/v1/" + SDKID::ProjectId + "/104/prefix 200"),
              1);
    // No pair for natural players was served, so this one keeps its default while the buyer
    // intervals change.
    EXPECT_EQ(OnLineConfig::nature, (Three{60, 60, 60}));
    EXPECT_EQ(OnLineConfig::buyer, (Three{90, 45, 30}));
    EXPECT_EQ(OnLineConfig::startInsertTime, 25.0f);
    EXPECT_EQ(OnLineConfig::isShowInsert, 1);
    EXPECT_EQ(Util::savedThreshold, 3);  // not 7: the pair of version 103 is ignored

    // With a threshold of 3 the rating key reads "0", or is absent, after the first and second win
    // and turns "1" on the third.
    for (int win = 1; win <= 3; ++win) {
        Util::PassStage();
        EXPECT_EQ(harness->Setting(Util::kRateSeeKey).value_or("0"), win < 3 ? "0" : "1")
            << "after win " << win;
    }
}

struct FailureRow {
    const char* name;
    std::vector<std::string> serverOptions;  // "@reply" stands for a reply file holding `reply`
    std::string reply;
    // Compared as a whole list, so an extra, missing or reordered error line fails the row.
    std::vector<std::string> errors;  // the error lines, in order; empty: see taskFails
    bool taskFails = false;           // the fetch ends on the reply's error instead
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of a dump
// of its bytes.
void PrintTo(const FailureRow& row, std::ostream* out) {
    *out << row.name;
}

class OnLineConfigFailures : public OnLineConfigServer, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(OnLineConfigFailures, KeepTheDefaultsAndThePlayableGameAndAreNeverRetried) {
    const FailureRow& row = GetParam();
    std::vector<std::string> options;
    // The rows are built before any fixture exists, so they cannot name a file in dataDir; the
    // placeholder becomes a real path only here.
    for (const std::string& o : row.serverOptions)
        options.push_back(o == "@reply" ? ReplyFile(row.reply) : o);
    StartServer(R"({"104_config":"3,25,1"})", options);
    engine::LogCapture log;
    ASSERT_TRUE(StartAndFetch());

    // Two ways to fail. A reply that cannot be read at all ends the task with one error, so
    // neither closing message is logged and fetchResult stays empty. A failure that the code
    // recognises logs its reason, then the fallback line, and sets fetchResult to false.
    if (row.taskFails) {
        const std::vector<std::string> errors = Errors(log);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_NE(errors[0].find("failed"), std::string::npos) << errors[0];
        EXPECT_FALSE(log.Contains("配置获取失败"));
        EXPECT_FALSE(log.Contains("使用服务器配置"));
        EXPECT_EQ(Config()->fetchResult, std::nullopt);
    } else {
        EXPECT_EQ(Errors(log), row.errors);
        EXPECT_EQ(Config()->fetchResult, std::optional<bool>(false));
    }
    ExpectDefaults();
    // Once per launch: wait a little more, the server still saw exactly one request.
    harness->Seconds(2.0);
    // Counted after the extra two seconds, so a late second request would show up here.
    EXPECT_EQ(server.CountLogLines(" GET /api/tevan/game/config/v1/"), 1);
    EXPECT_NE(harness->Find("Canvas/ShowInfoPage"), nullptr);
}

// The rows with a wrong code or data of the wrong shape still carry the 104_config key, so a value
// applied despite the failure would break ExpectDefaults(). The code may arrive as text, as "403"
// does, or as a number. The last two rows, no JSON and no code, are the ones that end the task
// itself. The row name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, OnLineConfigFailures,
    ::testing::Values(
        FailureRow{"Status500",
                   {"--reply-status", "500"},
                   "",
                   {"请求配置失败，responseCode:500", "配置获取失败，使用本地配置"}},
        FailureRow{"EmptyBody", {"--reply-file", "@reply"}, "", {"配置获取失败，使用本地配置"}},
        FailureRow{"CodeNot200",
                   {"--reply-file", "@reply"},
                   R"({"code":"403","data":[{"configKey":"104_config","configValue":"3,25,1"}]})",
                   {"配置获取失败，错误码：403", "配置获取失败，使用本地配置"}},
        FailureRow{"DataNotAList",
                   {"--reply-file", "@reply"},
                   R"({"code":200,"data":{"configKey":"104_config","configValue":"3,25,1"}})",
                   {"配置解析失败，请检查配置格式", "配置获取失败，使用本地配置"}},
        FailureRow{"DataItemsNotPairs",
                   {"--reply-file", "@reply"},
                   R"({"code":200,"data":[{"configKey":"104_config","configValue":3}]})",
                   {"配置解析失败，请检查配置格式", "配置获取失败，使用本地配置"}},
        FailureRow{"BodyNotJson", {"--reply-file", "@reply"}, "<html>maintenance</html>", {}, true},
        FailureRow{"NoCode", {"--reply-file", "@reply"}, R"({"data":[]})", {}, true}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(OnLineConfigServer, ABadValueStopsTheRestButKeepsWhatWasAppliedBeforeIt) {
    // The pairs are applied in the order served, and within "5,x,1" from left to right: the
    // natural intervals and the 5 go in, then "x" stops everything after it.
    StartServer(
        R"({"104_ad_interval_forNatural":"10,20,30","104_config":"5,x,1","104_ad_interval_forBuyer":"1,2,3"})");
    engine::LogCapture log;
    ASSERT_TRUE(StartAndFetch());

    // The line about using the server's values is logged even though a later pair fails, so it
    // does not mean that all of them were applied.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "使用服务器配置"));
    const std::vector<std::string> errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("\"x\""), std::string::npos) << errors[0];
    EXPECT_EQ(OnLineConfig::nature, (Three{10, 20, 30}));
    EXPECT_EQ(Util::savedThreshold, 5);  // the piece before the bad one
    EXPECT_EQ(OnLineConfig::startInsertTime, 25.0f);
    EXPECT_EQ(OnLineConfig::buyer, (Three{60, 60, 60}));  // after the bad pair: not applied
}

TEST_F(OnLineConfigServer, ACertificateTheGameDoesNotTrustIsNoConfiguration) {
    StartServer(R"({"104_config":"3,25,1"})", {}, &stranger);
    engine::LogCapture log;
    ASSERT_TRUE(StartAndFetch());
    // A refused certificate looks the same to the game as no connection: both give the network
    // error and then the fallback line.
    EXPECT_EQ(Errors(log),
              (std::vector<std::string>{"请求配置失败，请检查网络！", "配置获取失败，使用本地配置"}));
    ExpectDefaults();
    EXPECT_EQ(server.CountLogLines(" GET /api/"), 0);  // the handshake failed before any request
}

TEST_F(OnLineConfigServer, NoServerListeningIsNoConfiguration) {
    // Started only to obtain a port and then stopped, so the address is well formed but nobody
    // answers there.
    StartServer(R"({})");
    const int port = server.port();
    server.Stop();
    PointGameAt(port);
    engine::LogCapture log;
    ASSERT_TRUE(StartAndFetch());
    EXPECT_EQ(Errors(log),
              (std::vector<std::string>{"请求配置失败，请检查网络！", "配置获取失败，使用本地配置"}));
    ExpectDefaults();
}

TEST_F(OnLineConfigServer, AServerThatNeverAnswersTimesOutAfterFifteenSecondsWhileTheGamePlays) {
    // A delay of 60 seconds lies far beyond the game's timeout, so it must be the game that gives
    // up.
    StartServer(R"({"104_config":"3,25,1"})", {"--delay", "60"});
    engine::LogCapture log;
    const auto started = Clock::now();
    ASSERT_TRUE(StartAndFetch(30.0));
    const double waited = std::chrono::duration<double>(Clock::now() - started).count();
    // The clock starts before the launch, so the wait includes reaching the board. The lower bound
    // leaves half a second of tolerance below 15, and the upper one leaves room for the start-up.
    EXPECT_GE(waited, 14.5);
    EXPECT_LT(waited, 25.0);
    EXPECT_EQ(Errors(log),
              (std::vector<std::string>{"请求配置失败，请检查网络！", "配置获取失败，使用本地配置"}));
    ExpectDefaults();
    // Blocking on the reply would be one frame of 15 s; the game went on drawing frames instead.
    EXPECT_LT(longestFrame, 5.0) << "a frame waited on the network";
    // Over 15 seconds, 100 frames would be one every 150 ms, a bar that even a slow machine should
    // clear.
    EXPECT_GT(framesWhileFetching, 100);
    EXPECT_EQ(server.Stop(), 0) << "a server stopped while holding a reply still exits cleanly";
}

TEST_F(OnLineConfigServer, ANonHttpsAddressIsNotRequested) {
    StartServer(R"({"104_config":"3,25,1"})");
    // Replaces the address from StartServer() but keeps its live port, so a plain request would
    // reach the server and leave a line in its log. The count of 0 below therefore shows that the
    // address was refused before anything was sent.
    engine::StoredSettings::SetString("CONFIG_URL", "http://127.0.0.1:" + std::to_string(server.port()) +
                                                        "/api/tevan/game/config/v1/{0}/prefix");
    engine::LogCapture log;
    ASSERT_TRUE(StartAndFetch());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CONFIG_URL must be an https:// address"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "配置获取失败，使用本地配置"));
    ExpectDefaults();
    EXPECT_EQ(server.CountLogLines(" GET "), 0);
}

}  // namespace
