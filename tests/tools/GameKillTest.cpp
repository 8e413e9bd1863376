// The real binary killed outright (SIGKILL) at random moments while it plays: buys, merges, battles and
// collects, each change saved. After every kill the record must read, the database must be whole, and
// the record must not be older than the last save that had completed before the kill. A watcher on
// its own connection sees each save as it commits, which is what "completed" means here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/data/UserData.h"
#include "game/support/OfflineChild.h"

namespace fs = std::filesystem;

namespace {

// What the driver does: recruit both kinds, merge on the board, fight, collect on the result page,
// recruit and merge again. A line that finds nothing to tap ends the run early, which is fine: every run
// is killed or ends, and the next one goes on from the record. Each of these changes is saved.
const char* kDriver = R"(wait 4
tap Canvas/ShowInfoPage//addLongGoldBtn
tap Canvas/ShowInfoPage//addShortGoldBtn
tap Canvas/ShowInfoPage//addLongGoldBtn
tap Canvas/ShowInfoPage//addShortGoldBtn
wait 0.5
drag actorNode/self/grid1 actorNode/self/grid2
drag actorNode/self/grid3 actorNode/self/grid4
drag actorNode/self/grid11 actorNode/self/grid12
drag actorNode/self/grid13 actorNode/self/grid14
wait 0.5
tap Canvas/ShowInfoPage//playBtn
wait 30
tap Canvas/GameOverPage//thankBtn
wait 4
tap Canvas/ShowInfoPage//addLongGoldBtn
tap Canvas/ShowInfoPage//addShortGoldBtn
drag actorNode/self/grid1 actorNode/self/grid2
drag actorNode/self/grid3 actorNode/self/grid4
wait 2
)";

// A player past the guided stages (which hide the recruit buttons) with gold for every purchase.
const char* kStartRecord = R"({"gold":1e9,"currentStage":5,"actorDict":{"3":101,"13":201}})";

std::optional<std::string> ReadRecord(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'USER_DATA'", -1, &stmt, nullptr) !=
        SQLITE_OK)
        return std::nullopt;
    std::optional<std::string> value;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        value = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return value;
}

std::string IntegrityOf(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    std::string verdict = "cannot check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return verdict;
}

// Every record the watcher saw committed, in order (a repeat of the last one is not added).
struct Watcher {
    explicit Watcher(fs::path file) : db(std::move(file)) {}
    void Run() {
        sqlite3* connection = nullptr;
        while (!stop) {
            if (!connection && fs::exists(db) &&
                sqlite3_open_v2(db.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                sqlite3_close(connection);
                connection = nullptr;
            }
            if (connection) {
                sqlite3_busy_timeout(connection, 50);
                if (auto record = ReadRecord(connection)) {
                    std::lock_guard lock(mutex);
                    if (seen.empty() || seen.back() != *record) seen.push_back(*record);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sqlite3_close(connection);
    }
    fs::path db;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> seen;
};

}  // namespace

TEST(GameKill, ARecordKilledAtAnyMomentReadsAndIsNeverOlderThanItsLastCompletedSave) {
    const fs::path folder = fs::temp_directory_path() / ("muster-kill-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path script = folder / "driver.txt";
    std::ofstream(script) << kDriver;
    const fs::path data = folder / "data";
    const fs::path db = data / "settings.db";
    const fs::path gameLog = folder / "games.log";
    ASSERT_TRUE(game_test::KeepOnLoopback(data));

    for (const std::string& setting :
         {std::string("USER_DATA string '") + kStartRecord + "'", std::string("ABVERSION_NEW1 int 3")}) {
        const std::string command = "'" + std::string(MUSTER_BINARY_PATH) + "' --data-dir '" + data.string() +
                                    "' settings set " + setting;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::mt19937 random(20261224u);
    // A whole run of the driver takes about 3 s: most kills land among its saves.
    std::uniform_int_distribution<int> killAfterMs(150, 3000);
    constexpr int kRuns = 40;
    int runsWithSaves = 0;
    std::vector<std::string> everySeen;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Watcher watcher(db);
        std::thread watching([&] { watcher.Run(); });
        const pid_t game = ::fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            // Forty games' lines would bury the test's own; they are read back once at the end.
            const int logFd = ::open(gameLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (logFd < 0 || ::dup2(logFd, 1) < 0 || ::dup2(logFd, 2) < 0) ::_exit(126);
            const std::string dataDir = data.string();
            const std::string scriptFile = script.string();
            ::execl(MUSTER_BINARY_PATH, "muster", "--headless", "--dt", "0.05", "--data-dir", dataDir.c_str(),
                    "--script", scriptFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        ::kill(game, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(game, &status, 0), game);
        watcher.stop = true;
        watching.join();
        ASSERT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126))
            << "the binary did not start";

        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(IntegrityOf(connection), "ok");
        const std::optional<std::string> record = ReadRecord(connection);
        sqlite3_close(connection);
        if (!record) {
            EXPECT_TRUE(everySeen.empty()) << "a record that was saved is gone";
            continue;
        }
        EXPECT_NO_THROW(UserData::GetUserData(*record)) << *record;
        // Not older: the record is the last one seen, or one that was never seen before it (a save that
        // completed after the watcher's last look), never an earlier one brought back.
        std::vector<std::string> seen;
        {
            std::lock_guard lock(watcher.mutex);
            seen = watcher.seen;
        }
        if (!seen.empty()) {
            ++runsWithSaves;
            if (*record != seen.back()) {
                const bool earlier = std::find(seen.begin(), seen.end() - 1, *record) != seen.end() - 1;
                EXPECT_FALSE(earlier)
                    << "rolled back to an earlier save: " << *record << "\nlast seen: " << seen.back();
            }
        }
        everySeen.insert(everySeen.end(), seen.begin(), seen.end());
    }
    // The runs did play: most of them saved something while the watcher looked.
    EXPECT_GE(runsWithSaves, kRuns / 2);
    std::sort(everySeen.begin(), everySeen.end());
    everySeen.erase(std::unique(everySeen.begin(), everySeen.end()), everySeen.end());
    EXPECT_GE(everySeen.size(), 8u) << "too few different records: the driver hardly played";
    std::ifstream games(gameLog);
    const std::string logged((std::istreambuf_iterator<char>(games)), std::istreambuf_iterator<char>());
    EXPECT_EQ(game_test::RemoteAddressLines(logged), "");
    // A failed run keeps the games' lines to read.
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "the games' output: %s\n", gameLog.c_str());
    else
        fs::remove_all(folder);
}
