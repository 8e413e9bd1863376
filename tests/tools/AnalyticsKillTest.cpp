// Analytics lose nothing: the real game, killed with SIGKILL at random moments over and over while the
// collector (HTTPS on loopback, certificate made here) comes and goes, must deliver every event it
// handed to its queue to the collector's store exactly once.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "game/support/OfflineChild.h"
#include "support/AnalyticsProcesses.h"

using namespace analytics_test;

namespace {

// Every "[----打点测试----] ... id=ID" line of a game log: the id and the event it names.
void ReadHandedEvents(const std::string& log, std::map<std::string, std::string>& handed) {
    const std::string tag = "[----打点测试----] ";
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(tag);
        const size_t idAt = line.rfind(" id=");
        if (at == std::string::npos || idAt == std::string::npos) continue;
        std::istringstream words(line.substr(at + tag.size()));
        std::string operation, name;
        words >> operation >> name;
        const std::string event = operation == "onNewEvent" ? name : "$user_property";
        handed[line.substr(idAt + 4)] = event;
    }
}

}  // namespace

TEST(AnalyticsKill, EveryQueuedEventReachesTheCollectorOnceThroughAHundredKills) {
    const fs::path dir = fs::temp_directory_path() / ("muster-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::optional<Certificate> cert = MakeCertificate(dir);
    ASSERT_TRUE(cert) << "openssl could not make a certificate";

    const std::vector<std::string> store = {"--db", (dir / "collector.db").string()};
    Collector collector;
    ASSERT_TRUE(collector.Start(dir, store, &*cert)) << ReadFile(dir / "collector.err");
    const int port = collector.Port();
    const fs::path data = dir / "data";
    ASSERT_TRUE(game_test::KeepOnLoopback(data));  // then the collector here takes the analytics
    ASSERT_TRUE(SetSetting(data, "ANALYTICS_URL", "string", collector.BatchUrl(true)));
    ASSERT_TRUE(SetSetting(data, "NET_CA_FILE", "string", cert->cert.string()));

    // A frame is a second of play, so "app_run" comes every 20 frames and the game queues events fast.
    // In the debug run mode in every build: the test reads the queue's info lines on the console, which a
    // release run keeps to the log file.
    const std::vector<std::string> game = {MUSTER_BINARY_PATH, "--headless",  "--run-mode", "debug",
                                           "--data-dir",       data.string(), "--dt",       "1",
                                           "--frames",         "100000000"};
    std::mt19937 random(20261224u);
    std::uniform_int_distribution<int> lifetimeMs(0, 800);
    constexpr int kKills = 105;
    for (int run = 0; run < kKills; ++run) {
        // The collector is down for runs 20-39 and 70-89; the game has to keep everything meanwhile.
        if ((run == 20 || run == 70) && collector.Running()) collector.Stop();
        if ((run == 40 || run == 90) && !collector.Running()) {
            ASSERT_TRUE(collector.Start(dir, store, &*cert, port)) << ReadFile(dir / "collector.err");
        }
        const fs::path err = dir / ("game-" + std::to_string(run) + ".err");
        Child child(game, dir / ("game-" + std::to_string(run) + ".out"), err);
        ASSERT_TRUE(child.Running());
        // Every third run dies at any moment of its start; the others once they are queueing, so that a
        // slow build (sanitizers, a busy machine) still kills in the middle of the traffic.
        if (run % 3 != 0) {
            ASSERT_TRUE(WaitForLine(err, "id=", 30)) << "run " << run << " queued nothing";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(lifetimeMs(random)));
        const int status = child.Kill(SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "run " << run << " ended by itself";
    }

    // One last, calm run drains the queue: paced at a frame a second, it queues little of its own.
    const std::vector<std::string> calm = {MUSTER_BINARY_PATH, "--headless",  "--run-mode", "debug",
                                           "--data-dir",       data.string(), "--dt",       "1"};
    if (!collector.Running()) {
        ASSERT_TRUE(collector.Start(dir, store, &*cert, port));
    }
    const fs::path queue = data / "analytics.db";
    {
        Child last(calm, dir / "game-last.out", dir / "game-last.err");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            auto rows = Query(queue, "SELECT count(*) FROM events");
            if (!rows.empty() && rows[0][0] == "0") break;
        }
        last.Kill(SIGTERM);
    }
    auto left = Query(queue, "SELECT count(*) FROM events");
    ASSERT_FALSE(left.empty());
    ASSERT_EQ(left[0][0], "0") << "events still queued after the last run";

    std::map<std::string, std::string> handed;
    for (int run = 0; run <= kKills; ++run) {
        const std::string log = ReadFile(
            dir / (run < kKills ? "game-" + std::to_string(run) + ".err" : std::string("game-last.err")));
        ReadHandedEvents(log, handed);
        EXPECT_EQ(game_test::RemoteAddressLines(log), "") << "run " << run;
    }
    ASSERT_GT(handed.size(), 200u) << "the runs queued too few events to say anything";
    ::testing::Test::RecordProperty("queued_events", static_cast<int>(handed.size()));

    const fs::path stored = dir / "collector.db";
    std::map<std::string, std::string> received;
    for (const auto& row : Query(stored, "SELECT id, event FROM events")) received[row[0]] = row[1];
    for (const auto& [id, event] : handed) {
        auto it = received.find(id);
        ASSERT_NE(it, received.end()) << "event " << id << " (" << event << ") was queued but never arrived";
        EXPECT_EQ(it->second, event) << id;
    }
    // Nothing lost in between either: the ids the queue gave out are 1..N without a gap, each stored once.
    auto installRows = Query(queue, "SELECT value FROM meta WHERE key = 'install_id'");
    auto seqRows = Query(queue, "SELECT seq FROM sqlite_sequence WHERE name = 'events'");
    ASSERT_FALSE(installRows.empty());
    ASSERT_FALSE(seqRows.empty());
    const long long last = std::stoll(seqRows[0][0]);
    EXPECT_EQ(static_cast<long long>(received.size()), last);
    for (long long seq = 1; seq <= last; ++seq)
        ASSERT_TRUE(received.count(installRows[0][0] + "-" + std::to_string(seq)))
            << "seq " << seq << " is missing";
    auto count = Query(stored, "SELECT count(*), count(DISTINCT id) FROM events");
    EXPECT_EQ(count[0][0], count[0][1]);

    collector.Stop();
    fs::remove_all(dir);
}
