// The analytics plug-in's durable queue and `muster analytics`: ids that are never reused, batch
// limits, the cap, the sent history, and a file that is not a queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "sdk/analytics/AnalyticsCommand.h"
#include "sdk/analytics/AnalyticsQueue.h"

namespace fs = std::filesystem;

namespace {

struct AnalyticsQueueTest : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("muster-queue-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run under the same process id would hold old rows, and
        // expected ids such as "-1" would no longer match.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Just the path is set here. Open creates the file, except in the test that first writes
        // its own text there.
        file = dir / "analytics.db";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

}  // namespace

TEST_F(AnalyticsQueueTest, IdsAreTheInstallIdAndASequenceNeverGivenTwiceAcrossRestarts) {
    std::string install;
    std::set<std::string> ids;
    {
        // The inner scope closes this queue before a second object opens the same file, which
        // stands for a restart.
        sdk::AnalyticsQueue q;
        ASSERT_TRUE(q.Open(file));
        install = q.InstallId();
        EXPECT_EQ(install.size(), 32u);
        for (int i = 0; i < 3; ++i) ids.insert(*q.Append("e", "{}", 100.0 + i));
        EXPECT_EQ(*ids.begin(), install + "-1");
        // Everything acknowledged: the table is empty, yet the next seq must not start over.
        ASSERT_TRUE(q.Acknowledge(q.Peek(10, 1 << 20), 200.0));
        EXPECT_EQ(q.Count(), 0);
    }
    sdk::AnalyticsQueue q;
    ASSERT_TRUE(q.Open(file));
    EXPECT_EQ(q.InstallId(), install);
    // Sequences 1 to 3 were used and their rows are gone, so getting 4 shows the counter is stored
    // and not derived from the rows still queued.
    EXPECT_EQ(*q.Append("e", "{}", 300.0), install + "-4");
    // Written into a kept id: the next seq, whatever the text held before.
    std::string kept = "a text left from before, longer than any id and not ending in a number";
    // This overload writes the id into the caller's string and must replace the whole text, with
    // no tail of the longer old value left behind.
    ASSERT_TRUE(q.Append("e", "{}", 301.0, kept));
    EXPECT_EQ(kept, install + "-5");
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_read), fs::perms::none);
}

TEST_F(AnalyticsQueueTest, BatchesStopAtTheEventOrByteLimitAndALargeEventTravelsAlone) {
    sdk::AnalyticsQueue q;
    ASSERT_TRUE(q.Open(file));
    // The text alone is 71,680 bytes, more than the 65,536-byte limit passed to Peek below.
    const std::string big = "{\"trace\":\"" + std::string(70 * 1024, 'x') + "\"}";
    for (int i = 0; i < 150; ++i) q.Append("small", "{\"n\":1}", 1.0);
    q.Append("crash_report", big, 2.0);
    q.Append("small", "{}", 3.0);

    // 152 events wait: small ones at 1 to 150, the crash report at 151 and a small one at 152.
    // Here the event limit ends the batch.
    auto first = q.Peek(100, 64 * 1024);
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(first.front().seq, 1);
    EXPECT_EQ(first.back().seq, 100);
    ASSERT_TRUE(q.Acknowledge(first, 10.0));
    // Sequences 101 to 150 are returned. The batch ends at the big event instead of skipping ahead
    // to 152, so sending order is kept.
    auto second = q.Peek(100, 64 * 1024);
    EXPECT_EQ(second.size(), 50u);  // the 70 KB event does not fit beside them
    ASSERT_TRUE(q.Acknowledge(second, 10.0));
    // An event over the byte limit is still returned when it is first in line; otherwise it would
    // block everything queued behind it.
    auto alone = q.Peek(100, 64 * 1024);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].event, "crash_report");
    // A JSON line carries the flat columns the collector reads, params as a text.
    nlohmann::json line = nlohmann::json::parse(sdk::AnalyticsQueue::JsonLine(second[0], q.InstallId()));
    EXPECT_EQ(line["id"], q.InstallId() + "-101");
    EXPECT_EQ(line["install_id"], q.InstallId());
    EXPECT_EQ(line["event"], "small");
    EXPECT_EQ(line["params"], "{\"n\":1}");
    EXPECT_DOUBLE_EQ(line["time"].get<double>(), 1.0);
}

TEST_F(AnalyticsQueueTest, AtTheCapTheOldestAreDroppedWithOneErrorLineAndACounter) {
    sdk::AnalyticsQueue q;
    ASSERT_TRUE(q.Open(file, 5));
    engine::LogCapture log;
    // e1 to e5 fill the queue, then e6 to e9 each push out the oldest, which leaves e5 to e9 and a
    // drop count of 4. Append still succeeds at the cap.
    for (int i = 1; i <= 9; ++i) ASSERT_TRUE(q.Append("e" + std::to_string(i), "{}", i));
    EXPECT_EQ(q.Count(), 5);
    EXPECT_EQ(q.DroppedCount(), 4);
    // Four drops but a single error line, so a long time offline does not flood the log.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "queue is full"));
    auto left = q.Peek(10, 1 << 20);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left.front().event, "e5");
    EXPECT_DOUBLE_EQ(*q.OldestTime(), 5.0);
}

TEST_F(AnalyticsQueueTest, AFileThatIsNotAQueueIsRefusedAndLeftAlone) {
    // The temporary stream closes at the end of the statement, so the text is on disk before Open
    // reads it.
    std::ofstream(file) << "these are the player's notes, not a database";
    engine::LogCapture log;
    sdk::AnalyticsQueue q;
    EXPECT_FALSE(q.Open(file));
    // After a refused Open, both forms of Append must report failure and leave the file unchanged.
    EXPECT_FALSE(q.Append("e", "{}", 1.0));
    std::string id;
    EXPECT_FALSE(q.Append("e", "{}", 1.0, id));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "analytics"));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "these are the player's notes, not a database");
}

TEST_F(AnalyticsQueueTest, TheCommandShowsTheQueueAndTheLastEventsQueuedOrSent) {
    {
        sdk::AnalyticsQueue q;
        ASSERT_TRUE(q.Open(file));
        q.Append("app_open", "{\"count\":1}", 1000.0);
        q.Append("app_run", "{\"_duration\":20}", 1020.0);
        q.Append("$user_property", "{\"_active_duration\":20}", 1020.5);
        // Acknowledging one event moves app_open to the sent history and leaves two queued.
        ASSERT_TRUE(q.Acknowledge(q.Peek(1, 1 << 20), 1030.0));
        q.SetLastUpload(1030.0, "HTTP 200, 1 events sent");
    }
    std::ostringstream out, err;
    // The current time is an argument, so ages are fixed: 1100 minus app_run's 1020 gives 80 s.
    // The upload at 1030 is 17 min 10 s after the epoch.
    ASSERT_EQ(sdk::RunAnalyticsCommand({"status"}, dir, out, err, 1100.0), 0) << err.str();
    EXPECT_NE(out.str().find("queue: 2 events\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("oldest: 80 s ago"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("last upload: 1970-01-01 00:17:10 UTC, HTTP 200, 1 events sent"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("dropped: 0"), std::string::npos);

    out.str("");
    // The last two events come oldest first, so app_run precedes the user property.
    ASSERT_EQ(sdk::RunAnalyticsCommand({"tail", "2"}, dir, out, err, 1100.0), 0);
    std::istringstream lines(out.str());
    std::vector<nlohmann::json> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["event"], "app_run");
    EXPECT_EQ(rows[0]["state"], "queued");
    EXPECT_EQ(rows[0]["params"]["_duration"], 20);
    out.str("");
    // Without a number, tail reaches back past the queued rows to the sent app_open, which is now
    // the first line.
    ASSERT_EQ(sdk::RunAnalyticsCommand({"tail"}, dir, out, err, 1100.0), 0);
    EXPECT_EQ(nlohmann::json::parse(out.str().substr(0, out.str().find('\n')))["state"], "sent");

    struct Bad {
        std::vector<std::string> args;
        int code;
    };
    // Code 2 means wrong arguments: no command, a zero or non-numeric count, an extra argument or
    // an unknown command.
    for (const Bad& bad : std::vector<Bad>{
             {{}, 2}, {{"tail", "0"}, 2}, {{"tail", "x"}, 2}, {{"tail", "1", "2"}, 2}, {{"flush"}, 2}}) {
        std::ostringstream o, e;
        EXPECT_EQ(sdk::RunAnalyticsCommand(bad.args, dir, o, e, 0.0), bad.code);
        EXPECT_FALSE(e.str().empty());
    }
    std::ostringstream o, e;
    // Well-formed arguments on a folder without a queue give 1, which keeps this case apart from
    // wrong usage.
    EXPECT_EQ(sdk::RunAnalyticsCommand({"status"}, dir / "elsewhere", o, e, 0.0), 1);
}
