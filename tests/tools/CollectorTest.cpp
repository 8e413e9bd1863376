// muster-collector: its batch reader, and the real binary over SQLite and over a real ClickHouse server
// started here on free loopback ports with a temporary data folder.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include "Batch.h"
#include "support/AnalyticsProcesses.h"

using namespace analytics_test;

namespace {

// One line of a batch as the game would send it. The time ends in .25, which a double holds
// exactly, so it can be compared after the trip through JSON.
std::string Line(const std::string& id, const std::string& event, const std::string& params = "{}") {
    return collector::RowJson({id, "inst", 1798000000.25, event, params}) + "\n";
}

// Gives each test its own folder and a collector that the test starts itself, with the store it
// needs.
struct CollectorRun : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("muster-collector-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Stopped first, because its database and log lie in the folder.
        collector.Stop();
        fs::remove_all(dir);
    }
    // Plain HTTP, so only for a collector started without a certificate. The result is false when
    // no answer came, which callers check before reading the status.
    httplib::Result Post(const std::string& body) {
        httplib::Client client("127.0.0.1", collector.Port());
        return client.Post("/v1/batch", body, "application/x-ndjson");
    }
    // Runs a command to its end and returns what it printed on stdout; its exit status is not
    // looked at.
    std::string Run(const std::vector<std::string>& argv) {
        Child c(argv, dir / "run.out", dir / "run.err");
        c.Wait();
        std::string out = ReadFile(dir / "run.out");
        fs::remove(dir / "run.out");
        return out;
    }
    fs::path dir;
    Collector collector;
};

// Binding to port 0 lets the system pick a free port, which getsockname then reads back. The
// socket is closed again so that the server under test can bind the port itself.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace

// Each case gives a body with the number of rows kept and of lines rejected. A bad line does not
// spoil its neighbours, and blank lines count as neither: the first case has two rows and no
// rejects despite its empty line.
TEST(CollectorBatch, KeepsWellFormedLinesAndCountsTheRest) {
    struct Case {
        const char* name;
        std::string body;
        size_t rows;
        size_t rejected;
    };
    const std::vector<Case> cases = {
        {"two good lines, CRLF and blank lines", Line("a-1", "x") + "\r\n\n" + Line("a-2", "y"), 2, 0},
        {"not JSON", "garbage\n" + Line("a-1", "x"), 1, 1},
        {"an array, not an object", "[1,2]\n", 0, 1},
        {"no id",
         R"({"install_id":"i","time":1,"event":"x","params":"{}"})"
         "\n",
         0, 1},
        {"empty id", Line("", "x"), 0, 1},
        {"id too long", Line(std::string(129, 'a'), "x"), 0, 1},
        {"time a text",
         R"({"id":"a","install_id":"i","time":"1","event":"x","params":"{}"})"
         "\n",
         0, 1},
        {"params an object, not a text",
         R"({"id":"a","install_id":"i","time":1,"event":"x","params":{}})"
         "\n",
         0, 1},
        {"params a text that is no object", Line("a-1", "x", "[1]"), 0, 1},
        {"empty body", "", 0, 0},
    };
    for (const Case& c : cases) {
        collector::Batch b = collector::ParseBatch(c.body);
        EXPECT_EQ(b.rows.size(), c.rows) << c.name;
        EXPECT_EQ(b.rejected, c.rejected) << c.name;
        // A rejected line must leave a reason behind, not just a count.
        if (c.rejected > 0) {
            EXPECT_FALSE(b.firstProblem.empty()) << c.name;
        }
    }
    collector::Batch b = collector::ParseBatch(Line("a-7", "game_start", R"({"mode_level":3})"));
    ASSERT_EQ(b.rows.size(), 1u);
    EXPECT_EQ(b.rows[0].id, "a-7");
    EXPECT_EQ(b.rows[0].event, "game_start");
    // Params stay the text that was sent; they are not turned into a nested object.
    EXPECT_EQ(b.rows[0].params, R"({"mode_level":3})");
    EXPECT_DOUBLE_EQ(b.rows[0].time, 1798000000.25);
}

// A name may have one database prefix: "analytics.events" passes, while "a.b.c" and the unfinished
// "a." do not. Quotes, blanks and semicolons are refused.
TEST(CollectorBatch, TableNamesAreIdentifiersOnly) {
    for (const char* good : {"events", "analytics.events", "_t1"})
        EXPECT_TRUE(collector::IsSafeTableName(good)) << good;
    for (const char* bad : {"", "1t", "t; DROP TABLE x", "a.b.c", "t`", "ev ents", "a."})
        EXPECT_FALSE(collector::IsSafeTableName(bad)) << bad;
}

TEST_F(CollectorRun, StoresEachIdOnceAndDumpsThemByEvent) {
    const fs::path db = dir / "c.db";
    ASSERT_TRUE(collector.Start(dir, {"--db", db.string()}, nullptr)) << ReadFile(dir / "collector.err");

    // Four lines: i-1 and i-2 are new, the second i-1 is a duplicate within the same batch, and
    // the last is unreadable. That gives 2 stored, 1 duplicate and 1 rejected, still with status
    // 200.
    auto first =
        Post(Line("i-1", "app_open") + Line("i-2", "app_run") + Line("i-1", "app_open") + "bad line\n");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    nlohmann::json answer = nlohmann::json::parse(first->body);
    EXPECT_EQ(answer["stored"], 2);
    EXPECT_EQ(answer["duplicates"], 1);
    EXPECT_EQ(answer["rejected"], 1);
    // A batch sent again (its answer was lost) is acknowledged and not stored twice.
    auto again = Post(Line("i-2", "app_run") + Line("i-3", "app_run"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    // i-2 is already stored, so only i-3 counts.
    EXPECT_EQ(nlohmann::json::parse(again->body)["stored"], 1);

    // With no readable line at all the answer is 400, unlike the mixed batch above.
    auto unreadable = Post("nothing here\n");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->status, 400);
    httplib::Client client("127.0.0.1", collector.Port());
    auto other = client.Get("/v1/batch");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    auto elsewhere = client.Post("/v2/batch", Line("i-9", "x"), "application/x-ndjson");
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->status, 404);

    // The dump reads the database while the collector is still running on it. It prints one line
    // per stored event: i-1, i-2 and i-3.
    const std::string all = Run({MUSTER_COLLECTOR_PATH, "--db", db.string(), "dump"});
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3) << all;
    const std::string runs = Run({MUSTER_COLLECTOR_PATH, "--db", db.string(), "dump", "--event", "app_run"});
    std::istringstream lines(runs);
    std::vector<std::string> ids;
    for (std::string line; std::getline(lines, line);) ids.push_back(nlohmann::json::parse(line)["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"i-2", "i-3"}));
    // One line per request.
    collector.Stop();
    const std::string log = ReadFile(collector.log);
    // The five requests are the three posts to /v1/batch, the GET and the post to /v2/batch, so
    // refused ones are logged as well.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2 + 5) << log;  // listening + 5 requests + stopped
}

TEST_F(CollectorRun, ServesHttpsWithTheGivenCertificateAndRefusesBadArguments) {
    std::optional<Certificate> cert = MakeCertificate(dir);
    ASSERT_TRUE(cert);
    ASSERT_TRUE(collector.Start(dir, {"--db", (dir / "c.db").string()}, &*cert))
        << ReadFile(dir / "collector.err");
    httplib::SSLClient client("127.0.0.1", collector.Port());
    // The test's own certificate is the only way for this client to accept the server, so a good
    // answer also shows that the collector presented it.
    client.set_ca_cert_path(cert->cert.c_str());
    client.enable_server_certificate_verification(true);
    auto res = client.Post("/v1/batch", Line("s-1", "x"), "application/x-ndjson");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);

    struct Bad {
        std::vector<std::string> args;
    };
    // In turn: an address without a port, no store, a certificate without its key, a bad table
    // name, dump together with --listen, and an unknown option. Each must end the program with
    // status 2 instead of starting a server.
    for (const Bad& bad : std::vector<Bad>{
             {{"--listen", "127.0.0.1"}},
             {{"--listen", "127.0.0.1:0"}},
             {{"--listen", "127.0.0.1:0", "--db", "x.db", "--cert", "c.pem"}},
             {{"--listen", "127.0.0.1:0", "--clickhouse", "http://127.0.0.1:1", "--table", "t;x"}},
             {{"--db", "x.db", "dump", "--listen", "127.0.0.1:0"}},
             {{"--frobnicate"}}}) {
        std::vector<std::string> argv = {MUSTER_COLLECTOR_PATH};
        argv.insert(argv.end(), bad.args.begin(), bad.args.end());
        Child c(argv, dir / "bad.out", dir / "bad.err");
        const int status = c.Wait();
        // The exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
            << bad.args[0] << " " << ReadFile(dir / "bad.err");
    }
}

TEST_F(CollectorRun, ClickHouseKeepsEachEventOnceWhenBatchesAreSentAgain) {
    // A missing server fails the test rather than skipping it.
    ASSERT_EQ(std::system("command -v clickhouse-server >/dev/null"), 0)
        << "clickhouse-server is missing: ./scripts/deps installs it";
    // ClickHouse listens on two ports, HTTP for the collector and this test, and its native
    // protocol.
    const int http = FreePort();
    const int tcp = FreePort();
    fs::create_directories(dir / "ch");
    std::ofstream(dir / "ch/users.xml")
        << "<yandex><profiles><default/></profiles><users><default><password></password>"
           "<networks><ip>127.0.0.1</ip></networks><profile>default</profile>"
           "<quota>default</quota></default></users><quotas><default/></quotas></yandex>\n";
    const std::string ch = (dir / "ch").string();
    // Data, temporary files and logs all go below the test's folder, so TearDown removes them and
    // an installed ClickHouse keeps its own data.
    std::ofstream(dir / "ch/config.xml")
        << "<yandex><logger><level>warning</level><log>" << ch << "/server.log</log><errorlog>" << ch
        << "/error.log</errorlog><console>0</console></logger>"
        << "<http_port>" << http << "</http_port><tcp_port>" << tcp << "</tcp_port>"
        << "<listen_host>127.0.0.1</listen_host><path>" << ch << "/data/</path><tmp_path>" << ch
        << "/tmp/</tmp_path><users_config>" << ch << "/users.xml</users_config>"
        << "<mark_cache_size>5368709</mark_cache_size><default_profile>default</default_profile>"
        << "<default_database>default</default_database></yandex>\n";
    Child server({"/usr/sbin/clickhouse-server", "--config-file=" + ch + "/config.xml"}, dir / "ch/out.log",
                 dir / "ch/err.log");
    httplib::Client clickhouse("127.0.0.1", http);
    bool up = false;
    // Up to 150 tries with 100 ms between them, about 15 s, since the server needs a while before
    // it answers.
    for (int i = 0; i < 150 && !up; ++i) {
        auto ping = clickhouse.Get("/ping");
        up = ping && ping->status == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << ReadFile(dir / "ch/error.log");
    // A failed request gives a text that matches no expected result, so it shows up in the
    // comparison.
    auto select = [&](const std::string& sql) {
        auto r = clickhouse.Post("/", sql, "text/plain");
        return r ? r->body : std::string("no answer");
    };

    const std::string url = "http://127.0.0.1:" + std::to_string(http);
    ASSERT_TRUE(collector.Start(dir, {"--clickhouse", url, "--table", "muster_events"}, nullptr))
        << ReadFile(dir / "collector.err");
    // The first body holds ch-1 to ch-100, the second ch-101 to ch-150. The third post below
    // repeats both, so 300 lines are sent for 150 ids.
    std::string first, second;
    for (int i = 1; i <= 150; ++i)
        (i <= 100 ? first : second) += Line("ch-" + std::to_string(i), "app_run", R"({"_duration":20})");
    // The second batch overlaps the first: the game sends a batch again when the answer was lost.
    for (const std::string& body : {first, second, first + second}) {
        auto r = Post(body);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
    }
    // FINAL merges rows with the same key while reading, so the count does not depend on when
    // ClickHouse merges in the background.
    EXPECT_EQ(select("SELECT count() FROM muster_events FINAL"), "150\n");
    // Together with the count above this shows 150 rows with 150 different ids, so no id appears
    // twice.
    EXPECT_EQ(select("SELECT uniqExact(id) FROM muster_events FINAL"), "150\n");
    EXPECT_EQ(select("SELECT event, params FROM muster_events FINAL WHERE id = 'ch-7' FORMAT TSV"),
              "app_run\t{\"_duration\":20}\n");

    // ClickHouse gone: the batch is not acknowledged, so the game keeps it.
    server.Kill(SIGTERM);
    auto r = Post(Line("ch-151", "app_run"));
    ASSERT_TRUE(r);
    // The collector itself still answers, with a status outside 2xx, which is what makes the
    // uploader hold on to its events.
    EXPECT_EQ(r->status, 503);
}
